// The summary column: the total, "Finalizar", customer and seller, the
// totals, and the sale's actions.

import { toMicros } from '../../api/decimal';
import { formatMoney, microsToText } from '../../api/decimalText';
import type { Customer, Sale, Seller } from '../../api/records';
import { formatQuantity } from '../../ui/quantityText';
import { saleIsEditable } from '../workspace/counterContext';

export interface SaleSummaryProps {
  sale: Sale | undefined;
  busy: boolean;
  online: boolean;
  hasCashSession: boolean;
  customers: readonly Customer[];
  sellers: readonly Seller[];
  onFinalize: () => void;
  onCustomer: (customerId: string) => void;
  onNewCustomer: () => void;
  onSeller: (sellerId: string) => void;
  onDiscount: () => void;
  onSuspend: () => void;
  onPreSale: () => void;
  onCancel: () => void;
}

function customerLabel(customer: Customer): string {
  return customer.document ? `${customer.name} · ${customer.document}` : customer.name;
}

export function SaleSummary(props: SaleSummaryProps) {
  const { sale, busy } = props;
  const items = sale?.items ?? [];
  const quantity = items.reduce((micros, item) => micros + (toMicros(item.quantity) ?? 0), 0);
  const canFinalize = items.length > 0 && !busy && props.hasCashSession && saleIsEditable(sale);
  const noSaleOrBusy = sale === undefined || busy;

  return (
    <aside className="sale-summary">
      <section className="checkout-summary">
        <p className="eyebrow">{sale ? `Venda ${sale.number}` : 'Nova venda'}</p>
        <span>Total da venda</span>
        <small>{formatQuantity(microsToText(quantity))} un. no carrinho</small>
        <strong className="total-amount">{formatMoney(sale?.total)}</strong>
        <button type="button" className="finalize" disabled={!canFinalize} onClick={props.onFinalize}>
          Finalizar <kbd>F10</kbd>
        </button>
      </section>
      <section className="sale-summary-details">
        <div className="customer-field">
          <label htmlFor="pos-customer">
            <span>Cliente</span>
          </label>
          <div className="customer-select-row">
            <select id="pos-customer" value={sale?.customer?.id ?? ''} onChange={(event) => props.onCustomer(event.target.value)}>
              <option value="">Consumidor não identificado</option>
              {props.customers.map((customer) => (
                <option key={customer.id} value={customer.id}>
                  {customerLabel(customer)}
                </option>
              ))}
            </select>
            <button
              type="button"
              disabled={!props.online || busy}
              title={props.online ? 'Cadastrar cliente' : 'O cadastro de clientes exige conexão com o servidor'}
              onClick={props.onNewCustomer}
            >
              + Novo
            </button>
          </div>
        </div>
        <label>
          <span>Vendedor</span>
          <select value={sale?.sellers?.[0]?.seller?.id ?? ''} onChange={(event) => props.onSeller(event.target.value)}>
            <option value="">Sem vendedor</option>
            {props.sellers.map((seller) => (
              <option key={seller.id} value={seller.id}>
                {seller.name}
              </option>
            ))}
          </select>
        </label>
        <dl className="totals">
          <dt>Subtotal</dt>
          <dd>{formatMoney(sale?.originalSubtotal)}</dd>
          <dt>Promoções</dt>
          <dd>− {formatMoney(sale?.promotionDiscount)}</dd>
          <dt>Desconto manual</dt>
          <dd>− {formatMoney(sale?.manualDiscount)}</dd>
        </dl>
        <div className="sale-actions">
          <button type="button" disabled={noSaleOrBusy} onClick={props.onDiscount}>
            Desconto
          </button>
          <button type="button" disabled={noSaleOrBusy} onClick={props.onSuspend}>
            Suspender
          </button>
          <button type="button" disabled={noSaleOrBusy} onClick={props.onPreSale}>
            Pré-venda
          </button>
          <button type="button" disabled={noSaleOrBusy} onClick={props.onCancel}>
            Cancelar
          </button>
        </div>
      </section>
    </aside>
  );
}
