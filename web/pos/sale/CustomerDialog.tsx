// Quick customer registration from the counter.

import { useEffect, useRef, type FormEvent } from 'react';
import type { PersonType } from '../../api/records';
import { oneOf } from '../../native/recordChecks';
import { onOption } from '../../ui/selectOption';
import type { CustomerForm } from './registerCustomer';

/** The person types the select draws. */
const isPersonType = oneOf('INDIVIDUAL', 'BUSINESS');

interface CustomerDialogProps {
  personType: PersonType;
  busy: boolean;
  onPersonType: (type: PersonType) => void;
  onSubmit: (form: CustomerForm) => void;
  onClose: () => void;
}

function fieldText(data: FormData, name: string): string {
  const value = data.get(name);
  return typeof value === 'string' ? value : '';
}

export function CustomerDialog({ personType, busy, onPersonType, onSubmit, onClose }: CustomerDialogProps) {
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    nameField.current?.focus();
  }, []);
  const business = personType === 'BUSINESS';

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const data = new FormData(event.currentTarget);
    onSubmit({
      personType: fieldText(data, 'personType'),
      name: fieldText(data, 'name'),
      legalName: fieldText(data, 'legalName'),
      document: fieldText(data, 'document'),
      phone: fieldText(data, 'phone'),
      email: fieldText(data, 'email'),
    });
  };

  return (
    <div className="payment-overlay" role="presentation">
      <form className="customer-dialog" role="dialog" aria-modal="true" aria-labelledby="customer-dialog-title" onSubmit={submit}>
        <header>
          <div>
            <p className="eyebrow">Cadastro rápido</p>
            <h2 id="customer-dialog-title">Novo cliente</h2>
            <p>O cliente ficará disponível nesta empresa e poderá ser usado na venda.</p>
          </div>
          <button type="button" aria-label="Fechar" onClick={onClose}>
            ×
          </button>
        </header>
        <fieldset>
          <label>
            <span>Tipo de cliente</span>
            <select
              name="personType"
              value={personType}
              onChange={onOption(isPersonType, onPersonType)}
            >
              <option value="INDIVIDUAL">Pessoa física</option>
              <option value="BUSINESS">Pessoa jurídica</option>
            </select>
          </label>
          <label>
            <span>{business ? 'Nome fantasia' : 'Nome completo'}</span>
            <input
              ref={nameField}
              name="name"
              autoComplete="name"
              placeholder={business ? 'Nome usado nas vendas' : 'Nome e sobrenome'}
              required
              minLength={2}
              maxLength={200}
            />
          </label>
          {business && (
            <label>
              <span>Razão social</span>
              <input
                name="legalName"
                autoComplete="organization"
                placeholder="Razão social da empresa"
                required
                minLength={2}
                maxLength={200}
              />
            </label>
          )}
          <label>
            <span>{business ? 'CNPJ' : 'CPF'}</span>
            <input
              name="document"
              inputMode="numeric"
              placeholder={business ? '00.000.000/0000-00' : '000.000.000-00'}
              maxLength={18}
            />
          </label>
          <label>
            <span>WhatsApp</span>
            <input name="phone" type="tel" placeholder="(00) 00000-0000" maxLength={30} />
          </label>
          <label>
            <span>E-mail</span>
            <input name="email" type="email" placeholder="cliente@exemplo.com.br" maxLength={254} />
          </label>
        </fieldset>
        <footer>
          <button type="button" onClick={onClose}>
            Cancelar
          </button>
          <button type="submit" className="customer-save" disabled={busy}>
            {busy ? 'Salvando…' : 'Salvar e selecionar'}
          </button>
        </footer>
      </form>
    </div>
  );
}
