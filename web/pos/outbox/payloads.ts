// The payloads of the offline events and the records kept beside them, field
// by field in the order the ERP reads them. Absent values are left out, never
// written as null; amounts the ERP reads as numbers are JSON numbers.

import { addCents, centsOr, microsOr, percentOf, toCents, toMicros } from '../../api/decimal';
import { centsToDecimalText, centsToNumber, microsToNumber } from '../../api/decimalText';
import type { CashSession, PaymentInput, PosContext, Sale, SaleItem, SalePayment } from '../../api/records';
import type { PaymentRow } from '../payment/paymentRow';

export interface CashOpenedPayload {
  cashSessionId: string;
  warehouseId: string;
  openingAmount: number;
}

export interface CashMovementPayload {
  cashSessionId: string;
  amount: number;
  reason?: string;
}

export interface DiscountAuthorizationPayload {
  id: string;
  authorizedById: string;
  requestedValue: number;
  reason: string;
}

export type SaleItemPayload = Record<string, unknown>;

export interface SaleCompletedPayload {
  saleId: string;
  cashSessionId?: string;
  salesChannelId?: string;
  customerId?: string;
  sellerIds: string[];
  number: string;
  currency: 'BRL';
  originalSubtotal: number;
  promotionDiscount: number;
  manualDiscount: number;
  total: number;
  priceCapturedAt: string;
  items: SaleItemPayload[];
  payments: PaymentInput[];
  discountAuthorization?: DiscountAuthorizationPayload;
  issueFiscal: boolean;
}

/** Copies an object without its undefined and null members, keeping the order of the rest. */
function withoutAbsent<T extends object>(value: T): T {
  // Object.fromEntries forgets the record's type; what comes back is the same
  // record less members T already allows to be absent.
  return Object.fromEntries(Object.entries(value).filter(([, member]) => member !== undefined && member !== null)) as T;
}

/** An amount (typed in a field of step 0.01, or one of the sale's) as a JSON number; an unreadable one counts 0. */
function amountNumber(value: unknown): number {
  return centsToNumber(centsOr(value));
}

/** A quantity, or a unit price (which may be finer than a cent: 1.234 per kg), as a JSON number; an unreadable one counts 0. */
function fineNumber(value: unknown): number {
  return microsToNumber(microsOr(value));
}

export function cashOpenedPayload(cashSessionId: string, warehouseId: string, openingAmount: string): CashOpenedPayload {
  return { cashSessionId, warehouseId, openingAmount: amountNumber(openingAmount) };
}

/** A cancelled reason prompt (null) leaves the reason out; an empty answer is an empty reason. */
export function cashMovementPayload(cashSessionId: string, amount: string, reason: string | null): CashMovementPayload {
  return withoutAbsent({ cashSessionId, amount: amountNumber(amount), reason: reason ?? undefined });
}

export const OFFLINE_OPERATOR_NAME = 'Operador offline';
export const OFFLINE_REGISTER_NAME = 'Caixa offline';

/** The cash session of an offline opening, kept by the counter and stored beside its event. */
export function localCashSession(input: {
  id: string;
  terminalId: string;
  userId: string;
  warehouseId: string;
  openingAmount: string;
  openedAt: string;
}): CashSession {
  return {
    id: input.id,
    status: 'OPEN',
    openingAmount: centsToDecimalText(centsOr(input.openingAmount)),
    openedAt: input.openedAt,
    operator: { id: input.userId, name: OFFLINE_OPERATOR_NAME },
    cashRegister: { id: `local-${input.terminalId}`, name: OFFLINE_REGISTER_NAME, defaultWarehouseId: input.warehouseId },
    movements: [],
  };
}

/** One payment of a finished sale, as the finalize call and the offline event send it. */
export function paymentInput(row: PaymentRow): PaymentInput {
  const amount = amountNumber(row.amount);
  const tendered = row.tenderedAmount.trim() === '' ? amount : amountNumber(row.tenderedAmount);
  return withoutAbsent({
    method: row.method,
    amount,
    tenderedAmount: row.method === 'CASH' ? tendered : undefined,
    reference: row.reference !== '' ? row.reference : undefined,
    metadata: row.metadata,
    idempotencyKey: row.id,
  });
}

function itemPayload(item: SaleItem, defaultWarehouseId: string | null | undefined): SaleItemPayload {
  const manual = item.manualUnitPrice == null ? null : toMicros(item.manualUnitPrice);
  return withoutAbsent({
    ...item,
    warehouseId: item.warehouseId ?? defaultWarehouseId ?? undefined,
    quantity: fineNumber(item.quantity),
    originalUnitPrice: fineNumber(item.originalUnitPrice),
    manualUnitPrice: manual === null ? undefined : microsToNumber(manual),
    unitPrice: fineNumber(item.unitPrice),
    originalTotal: amountNumber(item.originalTotal),
    discountTotal: amountNumber(item.discountTotal),
    finalTotal: amountNumber(item.finalTotal),
  });
}

/** The approval of the sale's manual discount, from the first discount that carries one. */
function discountAuthorization(sale: Sale): DiscountAuthorizationPayload | undefined {
  const approved = sale.discounts.find((discount) => discount.authorizationId);
  const id = approved?.authorizationId;
  if (!approved || !id) return undefined;
  const subtotal = centsOr(sale.originalSubtotal);
  return {
    id,
    authorizedById: approved.authorizedById ?? '',
    requestedValue: subtotal > 0 ? percentOf(centsOr(sale.manualDiscount), subtotal) : 0,
    reason: approved.description,
  };
}

export interface SaleCompletedInput {
  sale: Sale;
  rows: readonly PaymentRow[];
  cashSession: CashSession | null | undefined;
  posContext: PosContext | null | undefined;
  priceCapturedAt: string;
  issueFiscal: boolean;
}

export function saleCompletedPayload(input: SaleCompletedInput): SaleCompletedPayload {
  const { sale, cashSession } = input;
  return withoutAbsent({
    saleId: sale.id,
    cashSessionId: cashSession?.id,
    salesChannelId: input.posContext?.salesChannels?.[0]?.id,
    customerId: sale.customer?.id,
    sellerIds: sale.sellers.map((entry) => entry.seller.id),
    number: sale.number,
    currency: 'BRL' as const,
    originalSubtotal: amountNumber(sale.originalSubtotal),
    promotionDiscount: amountNumber(sale.promotionDiscount),
    manualDiscount: amountNumber(sale.manualDiscount),
    total: amountNumber(sale.total),
    priceCapturedAt: input.priceCapturedAt,
    items: sale.items.map((item) => itemPayload(item, cashSession?.cashRegister?.defaultWarehouseId)),
    payments: input.rows.map(paymentInput),
    discountAuthorization: discountAuthorization(sale),
    issueFiscal: input.issueFiscal,
  });
}

/** The change of one row: cash handed over beyond the amount; an empty tendered text gives none. */
function rowChange(row: PaymentRow): number {
  if (row.method !== 'CASH') return 0;
  const tendered = toCents(row.tenderedAmount) ?? 0;
  return Math.max(0, tendered - centsOr(row.amount));
}

/** The local sale as it is once paid: shown as the finished sale and stored beside its event. */
export function finishedLocalSale(sale: Sale, rows: readonly PaymentRow[], finalizedAt: string): Sale {
  const payments: SalePayment[] = rows.map((row) =>
    withoutAbsent({
      id: row.id,
      method: row.method,
      amount: row.amount,
      reference: row.reference !== '' ? row.reference : undefined,
      metadata: row.metadata,
      changeAmount: centsToDecimalText(rowChange(row)),
    }),
  );
  return {
    ...sale,
    status: 'FINALIZED',
    payments,
    changeAmount: centsToDecimalText(addCents(...rows.map(rowChange))),
    finalizedAt,
  };
}
