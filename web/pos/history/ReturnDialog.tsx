// Returns and exchanges of a finished sale: what is left of each item, the
// type (credit for the customer, or tied to a new finished sale), the reason.
// The form's own checks (ranges, steps, required fields) run before submit;
// the typed quantities and reason stay when the type is switched.

import { useState, type FormEvent, type ReactNode } from 'react';
import { formatMoney, microsToText } from '../../api/decimalText';
import type { ReturnType, Sale } from '../../api/records';
import { formatQuantity } from '../../ui/quantityText';
import { QUANTITY_STEP, returnLines } from './returnQuantities';
import { initialReturnQuantities, replacementCandidates, type ReturnFormValues } from './returnRequest';

export const RETURN_NEEDS_CUSTOMER = 'A venda precisa ter um cliente identificado para receber o crédito.';

export interface ReturnDialogProps {
  sale: Sale;
  returnType: ReturnType;
  /** The history the replacement of an exchange is chosen from. */
  history: readonly Sale[];
  busy: boolean;
  onTypeChange: (type: ReturnType) => void;
  onCancel: () => void;
  onSubmit: (form: ReturnFormValues) => void;
}

export function ReturnDialog({ sale, returnType, history, busy, onTypeChange, onCancel, onSubmit }: ReturnDialogProps) {
  const [quantities, setQuantities] = useState(() => initialReturnQuantities(sale));
  const [replacementSaleId, setReplacementSaleId] = useState('');
  const [reason, setReason] = useState('');
  const lines = returnLines(sale);
  const candidates = replacementCandidates(history, sale);
  const missingCustomer = returnType === 'RETURN' && !sale.customer;

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    onSubmit({ type: returnType, quantities, replacementSaleId, reason });
  }

  return (
    <div className="payment-overlay" role="presentation">
      <form
        className="return-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="return-dialog-title"
        onSubmit={submit}
      >
        <header className="return-dialog-header">
          <div>
            <span className="eyebrow">Pós-venda rastreável</span>
            <h2 id="return-dialog-title">Trocar ou devolver</h2>
            <p>{`Venda ${sale.number} · ${formatMoney(sale.total)}`}</p>
          </div>
          <button type="button" className="dialog-close" aria-label="Fechar troca ou devolução" onClick={onCancel}>
            ×
          </button>
        </header>

        <div className="return-type-selector">
          <TypeButton active={returnType === 'RETURN'} onClick={() => onTypeChange('RETURN')}>
            <strong>Devolução</strong>
            <span>Gera crédito para o cliente</span>
          </TypeButton>
          <TypeButton active={returnType === 'EXCHANGE'} onClick={() => onTypeChange('EXCHANGE')}>
            <strong>Troca</strong>
            <span>Vincula uma nova venda finalizada</span>
          </TypeButton>
        </div>

        {missingCustomer && (
          <p className="form-error" role="alert">
            {RETURN_NEEDS_CUSTOMER}
          </p>
        )}

        <div className="return-items">
          <table>
            <thead>
              <tr>
                <th>Item</th>
                <th>Vendido</th>
                <th>Já devolvido</th>
                <th>Devolver</th>
              </tr>
            </thead>
            <tbody>
              {lines.map(({ item, sold, returned, left }) => (
                <tr key={item.id}>
                  <td>
                    <strong>{item.name}</strong>
                    <small>{item.sku}</small>
                  </td>
                  <td>{formatQuantity(microsToText(sold))}</td>
                  <td>{formatQuantity(microsToText(returned))}</td>
                  <td>
                    <input
                      type="number"
                      name={`quantity:${item.id}`}
                      aria-label={`Devolver ${item.name}`}
                      min={0}
                      max={microsToText(left)}
                      step={QUANTITY_STEP}
                      disabled={left === 0}
                      value={quantities[item.id] ?? ''}
                      onChange={(event) => {
                        const typed = event.target.value;
                        setQuantities((current) => ({ ...current, [item.id]: typed }));
                      }}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>

        {returnType === 'EXCHANGE' && (
          <label className="return-field">
            Nova venda finalizada
            <select
              name="replacementSaleId"
              required
              value={replacementSaleId}
              onChange={(event) => setReplacementSaleId(event.target.value)}
            >
              <option value="">Selecione</option>
              {candidates.map((candidate) => (
                <option key={candidate.id} value={candidate.id}>
                  {`${candidate.number} · ${formatMoney(candidate.total)}`}
                </option>
              ))}
            </select>
          </label>
        )}

        <label className="return-field">
          Motivo
          <textarea
            name="reason"
            rows={2}
            required
            minLength={3}
            value={reason}
            onChange={(event) => setReason(event.target.value)}
          />
        </label>

        <footer className="return-dialog-footer">
          <button type="button" onClick={onCancel}>
            Cancelar
          </button>
          <button type="submit" className="primary" disabled={busy || missingCustomer}>
            {busy ? 'Processando…' : 'Confirmar operação'}
          </button>
        </footer>
      </form>
    </div>
  );
}

function TypeButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={active ? 'active' : undefined} aria-pressed={active} onClick={onClick}>
      {children}
    </button>
  );
}
