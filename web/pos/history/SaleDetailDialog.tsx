// The summary of one sale on the web view's own modal dialog element: shown
// as modal as soon as it is drawn; Escape or closing it hands back to the list.

import { useEffect, useRef } from 'react';
import type { Sale, SalePayment } from '../../api/records';
import { labelOf } from '../../ui/codeLabels';
import { formatCents, formatMoney } from '../../api/decimalText';
import { formatDateTime } from '../../ui/dateTimeText';
import { formatQuantity } from '../../ui/quantityText';
import { SaleActions, type SaleActionHandlers } from './SaleActions';
import { customerNameOf, discountCentsOf, fiscalStatusOf, NOT_INFORMED, sellerNamesOf } from './saleFacts';

interface SaleDetailDialogProps extends SaleActionHandlers {
  sale: Sale;
  busy: boolean;
  online: boolean;
}

const CARD_TYPE_LABELS: Readonly<Record<string, string>> = { DEBIT: 'Débito', CREDIT: 'Crédito' };

function manualCardLine(payment: SalePayment): string | null {
  if (payment.method !== 'CARD_MANUAL' || payment.metadata == null) return null;
  const modality = CARD_TYPE_LABELS[String(payment.metadata.modalidade)] ?? '';
  const brand = payment.metadata.bandeira_operadora;
  return typeof brand === 'string' ? `${modality} · ${brand}` : modality;
}

export function SaleDetailDialog({ sale, busy, online, ...handlers }: SaleDetailDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const { onCloseDetail } = handlers;

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
  }, []);

  const fiscal = fiscalStatusOf(sale);
  const payments = sale.payments ?? [];
  const fiscalMessage = sale.fiscalRequest?.message;

  return (
    <dialog ref={dialog} className="sale-detail-dialog" aria-labelledby="sale-detail-title" onClose={onCloseDetail}>
      <header className="sale-detail-header">
        <div>
          <span className="eyebrow">Resumo da venda</span>
          <h2 id="sale-detail-title">{sale.number}</h2>
          <p>
            {formatDateTime(sale.createdAt)} · {labelOf(sale.status)}
          </p>
        </div>
        <button type="button" className="dialog-close" aria-label="Fechar resumo" onClick={onCloseDetail}>
          ×
        </button>
      </header>
      <div className="sale-detail-body">
        <dl className="sale-detail-figures">
          <div>
            <dt>Total da venda</dt>
            <dd>{formatMoney(sale.total)}</dd>
          </div>
          <div>
            <dt>Troco</dt>
            <dd>{formatMoney(sale.changeAmount)}</dd>
          </div>
          <div>
            <dt>Fiscal</dt>
            <dd>{fiscal === undefined ? NOT_INFORMED : labelOf(fiscal)}</dd>
          </div>
        </dl>
        <p>
          <strong>Cliente:</strong> {customerNameOf(sale)}
        </p>
        <p>
          <strong>Vendedor:</strong> {sellerNamesOf(sale)}
        </p>
        <h3>Itens</h3>
        <ul className="sale-detail-items">
          {(sale.items ?? []).map((item) => (
            <li key={item.id}>
              <div>
                <strong>{item.name}</strong>
                <small>
                  SKU {item.sku} · {formatQuantity(item.quantity)} × {formatMoney(item.unitPrice)}
                </small>
              </div>
              <span>{formatMoney(item.finalTotal)}</span>
            </li>
          ))}
        </ul>
        <dl className="sale-detail-totals">
          <div>
            <dt>Subtotal</dt>
            <dd>{formatMoney(sale.originalSubtotal)}</dd>
          </div>
          <div>
            <dt>Promoções e descontos</dt>
            <dd>− {formatCents(discountCentsOf(sale))}</dd>
          </div>
        </dl>
        <h3>Pagamentos</h3>
        {payments.length === 0 ? (
          <p>Nenhum pagamento registrado.</p>
        ) : (
          <ul className="sale-detail-payments">
            {payments.map((payment, index) => {
              const card = manualCardLine(payment);
              return (
                <li key={payment.id ?? index}>
                  <div>
                    <span>{labelOf(payment.method)}</span>
                    {card !== null && <small>{card}</small>}
                  </div>
                  <span>{formatMoney(payment.amount)}</span>
                </li>
              );
            })}
          </ul>
        )}
        {fiscalMessage != null && fiscalMessage !== '' && (
          <p className="hardware-notice info" role="status">
            {fiscalMessage}
          </p>
        )}
      </div>
      <footer className="sale-detail-footer">
        <SaleActions sale={sale} busy={busy} online={online} {...handlers} />
        <button type="button" onClick={onCloseDetail}>
          Voltar ao histórico
        </button>
      </footer>
    </dialog>
  );
}
