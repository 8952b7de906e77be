// The cash view: the open session with its actions, or the opening form, and
// the unit's last sessions below.

import type { FormEvent } from 'react';
import type { CashSession, PosContext, Seller } from '../../api/records';
import { labelOf } from '../../ui/codeLabels';
import { formatMoney } from '../../api/decimalText';

export interface CashViewProps {
  cashSession: CashSession | null | undefined;
  cashHistory: readonly CashSession[];
  sellerList: readonly Seller[];
  posContext: PosContext | undefined;
  busy: boolean;
  onOpen: (form: { warehouseId: string; amount: string }) => void;
  onMovement: (kind: 'supply' | 'withdrawal') => void;
  onClose: () => void;
  onChangeOperator: (operatorId: string) => void;
}

const DATE_TIME = new Intl.DateTimeFormat('pt-BR', { dateStyle: 'short', timeStyle: 'short' });
const DATE = new Intl.DateTimeFormat('pt-BR', { dateStyle: 'short' });

function formatWith(format: Intl.DateTimeFormat, text: string | null | undefined): string {
  const time = Date.parse(text ?? '');
  return Number.isFinite(time) ? format.format(time) : '';
}

export function CashView(props: CashViewProps) {
  const session = props.cashSession;
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const data = new FormData(event.currentTarget);
    const text = (name: string) => {
      const value = data.get(name);
      return typeof value === 'string' ? value : '';
    };
    props.onOpen({ warehouseId: text('warehouseId'), amount: text('amount') });
  };
  return (
    <section className="cash-screen">
      {session ? (
        <div className="cash-card">
          <small className="eyebrow">Sessão em andamento</small>
          <h2>{session.cashRegister?.name ?? 'Caixa'}</h2>
          <p>{formatMoney(session.openingAmount)} de abertura</p>
          <p>Aberto em {formatWith(DATE_TIME, session.openedAt)}</p>
          <label className="field">
            <span>Operador atual</span>
            <select value={session.operator?.id ?? ''} onChange={(event) => props.onChangeOperator(event.target.value)}>
              {!props.sellerList.some((seller) => seller.id === session.operator?.id) && (
                <option value={session.operator?.id ?? ''}>{session.operator?.name ?? ''}</option>
              )}
              {props.sellerList.map((seller) => (
                <option key={seller.id} value={seller.id}>
                  {seller.name}
                </option>
              ))}
            </select>
          </label>
          <div className="cash-actions">
            <button type="button" onClick={() => props.onMovement('supply')}>
              Suprimento
            </button>
            <button type="button" onClick={() => props.onMovement('withdrawal')}>
              Sangria
            </button>
            <button type="button" className="danger" onClick={props.onClose}>
              Conferir e fechar
            </button>
          </div>
        </div>
      ) : (
        <form className="cash-card" onSubmit={submit}>
          <small className="eyebrow">Início da jornada</small>
          <h2>Abrir caixa</h2>
          <label className="field">
            <span>Depósito</span>
            <select name="warehouseId" required defaultValue="">
              <option value="" disabled>
                Selecione o depósito
              </option>
              {(props.posContext?.warehouses ?? []).map((warehouse) => (
                <option key={warehouse.id} value={warehouse.id}>
                  {warehouse.name}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            <span>Fundo de troco</span>
            <input name="amount" type="number" inputMode="decimal" required min="0" step="0.01" defaultValue="0.00" />
          </label>
          <button type="submit" disabled={props.busy}>
            Confirmar abertura
          </button>
        </form>
      )}
      <ul className="cash-history-mini">
        {props.cashHistory.slice(0, 8).map((entry) => (
          <li key={entry.id}>
            <b>{formatWith(DATE, entry.openedAt)}</b> {labelOf(entry.status)} · diferença {formatMoney(entry.differenceAmount ?? 0)}
          </li>
        ))}
      </ul>
    </section>
  );
}
