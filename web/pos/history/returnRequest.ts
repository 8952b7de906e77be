// The body of a return or exchange, from what the cashier typed in the
// return form, and the finished sales an exchange may be tied to.

import { isWholeMicros, toMicros } from '../../api/decimal';
import { microsToNumber, microsToText } from '../../api/decimalText';
import type { ReturnType, Sale, SaleReturnFields } from '../../api/records';
import { returnLines } from './returnQuantities';

export const NO_RETURN_ITEMS = 'Informe ao menos um item para devolver.';
export const REASON_TOO_SHORT = 'Informe o motivo com ao menos 3 caracteres.';
export const NO_REPLACEMENT = 'Selecione a nova venda finalizada.';

export interface ReturnFormValues {
  type: ReturnType;
  /** Each item's quantity field as typed, by item id; a missing entry counts as empty. */
  quantities: Readonly<Record<string, string>>;
  replacementSaleId: string;
  reason: string;
}

export type ReturnRequestResult = { request: SaleReturnFields } | { error: string };

/**
 * Builds the request, or the reason it cannot be sent. The quantity, reason
 * and replacement checks are the form's own; they are repeated here so that a
 * value the form let through (or a form built elsewhere) is never posted.
 */
export function buildReturnRequest(sale: Sale, form: ReturnFormValues): ReturnRequestResult {
  const items: SaleReturnFields['items'] = [];
  for (const { item, left } of returnLines(sale)) {
    if (left === 0) continue; // a disabled field is not submitted
    const typed = (form.quantities[item.id] ?? '').trim();
    if (typed === '') continue;
    const micros = isWholeMicros(typed) ? toMicros(typed) : null;
    if (micros === null || micros < 0 || micros > left) {
      return { error: `Quantidade inválida para ${item.name}: informe de 0 a ${microsToText(left)}.` };
    }
    if (micros > 0) items.push({ saleItemId: item.id, quantity: microsToNumber(micros) });
  }
  if (form.reason.length < 3) return { error: REASON_TOO_SHORT };
  const replacement = form.type === 'EXCHANGE' ? form.replacementSaleId : '';
  if (form.type === 'EXCHANGE' && replacement === '') return { error: NO_REPLACEMENT };
  if (items.length === 0) return { error: NO_RETURN_ITEMS };
  const request: SaleReturnFields = {
    type: form.type,
    refundMethod: form.type === 'RETURN' ? 'STORE_CREDIT' : 'NONE',
    ...(replacement !== '' ? { replacementSaleId: replacement } : {}),
    reason: form.reason.trim(),
    items,
  };
  return { request };
}

/** Finished sales of the history other than this one, of the same customer when it has one. */
export function replacementCandidates(history: readonly Sale[], sale: Sale): Sale[] {
  const customerId = sale.customer?.id;
  return history.filter(
    (candidate) =>
      candidate.id !== sale.id &&
      candidate.status === 'FINALIZED' &&
      (customerId == null || candidate.customer?.id === customerId),
  );
}

/** The quantity fields' starting values: what is left of each item. */
export function initialReturnQuantities(sale: Sale): Record<string, string> {
  return Object.fromEntries(returnLines(sale).map(({ item, left }) => [item.id, microsToText(left)]));
}
