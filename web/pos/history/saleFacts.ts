// What the history reads from a listed sale: its fiscal state, its open or
// finished state, who bought and who sold, and its discounts in cents.

import type { Sale } from '../../api/records';
import { addCents, centsOr, type Cents } from '../../api/decimal';

export const NO_CUSTOMER = 'Consumidor não identificado';
export const NOT_INFORMED = 'Não informado';

/** Statuses of a sale that can still be sold on. */
const OPEN_SALE_STATUSES: readonly string[] = ['DRAFT', 'PRE_SALE', 'SUSPENDED'];

export function isOpenSale(sale: Pick<Sale, 'status'>): boolean {
  return OPEN_SALE_STATUSES.includes(sale.status);
}

/** The fiscal request's status, else the first fiscal document's, else none. */
export function fiscalStatusOf(sale: Pick<Sale, 'fiscalRequest' | 'fiscalDocuments'>): string | undefined {
  const requested = sale.fiscalRequest?.status;
  if (requested != null && requested !== '') return requested;
  const document = sale.fiscalDocuments?.[0]?.status;
  return document != null && document !== '' ? document : undefined;
}

export function customerNameOf(sale: Pick<Sale, 'customer'>): string {
  const name = sale.customer?.name;
  return name != null && name !== '' ? name : NO_CUSTOMER;
}

export function sellerNamesOf(sale: Pick<Sale, 'sellers'>): string {
  const names = (sale.sellers ?? []).map((entry) => entry?.seller?.name).filter((name): name is string => !!name);
  return names.length > 0 ? names.join(', ') : NOT_INFORMED;
}

/** promotionDiscount + manualDiscount, added as cents (never joined as text). */
export function discountCentsOf(sale: Pick<Sale, 'promotionDiscount' | 'manualDiscount'>): Cents {
  return addCents(centsOr(sale.promotionDiscount), centsOr(sale.manualDiscount));
}
