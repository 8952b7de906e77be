// The non-fiscal copy of a sale, built on the terminal from the sale record,
// so it prints from the listed record as well when the ERP cannot be reached.

import type { Sale } from '../../api/records';
import type { PrintDocument, PrintLine } from '../../devices';
import { labelOf } from '../../ui/codeLabels';
import { formatCents, formatMoney } from '../../api/decimalText';
import { formatDateTime } from '../../ui/dateTimeText';
import { discountCentsOf, NO_CUSTOMER } from './saleFacts';

export const NON_FISCAL_TITLE = 'COMPROVANTE NÃO FISCAL';
export const NO_ITEMS_TO_PRINT = 'A venda não possui itens para imprimir.';

/** Fails with NO_ITEMS_TO_PRINT for a sale without items. */
export function buildNonFiscalReceipt(sale: Sale): PrintDocument {
  const items = sale.items ?? [];
  if (items.length === 0) throw new Error(NO_ITEMS_TO_PRINT);
  const customer = sale.customer?.name ? `Cliente: ${sale.customer.name}` : NO_CUSTOMER;
  const lines: PrintLine[] = [
    { text: `Venda ${sale.number}`, emphasized: true },
    { text: formatDateTime(sale.createdAt) },
    { text: `Situação: ${labelOf(sale.status)}` },
    { text: customer },
  ];
  for (const item of items) {
    lines.push({ text: `${item.sku} - ${item.name}` });
    lines.push({
      text: `${String(item.quantity)} x ${formatMoney(item.unitPrice)} = ${formatMoney(item.finalTotal)}`,
    });
  }
  lines.push({ text: `Descontos: ${formatCents(discountCentsOf(sale))}` });
  lines.push({ text: `TOTAL: ${formatMoney(sale.total)}`, emphasized: true });
  for (const payment of sale.payments ?? []) {
    lines.push({ text: `${labelOf(payment.method)}: ${formatMoney(payment.amount)}` });
  }
  lines.push({ text: `Troco: ${formatMoney(sale.changeAmount)}` });
  lines.push({ text: 'NÃO SUBSTITUI A NOTA FISCAL', align: 'CENTER' });
  if (sale.status !== 'FINALIZED') lines.push({ text: 'NÃO COMPROVA PAGAMENTO', emphasized: true });
  return { title: NON_FISCAL_TITLE, fiscal: false, cut: true, lines };
}
