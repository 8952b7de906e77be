// One row of the payment dialog, and the fixed lists the rows choose from.

import type { CardType, PaymentMetadata, PaymentMethod } from '../../api/records';

export interface PaymentRow {
  /** The payment's idempotency key, and the card authorisation's. */
  id: string;
  method: PaymentMethod;
  /** Reais as typed in a number field, "." as decimal sign. */
  amount: string;
  /** Cash handed over; empty means exactly the amount. Read only on CASH rows. */
  tenderedAmount: string;
  /** The card terminal's transaction id once authorised; a row with one is locked. */
  reference: string;
  cardType?: CardType | '';
  cardBrand?: string;
  metadata?: PaymentMetadata;
}

export const PAYMENT_METHODS: readonly { code: PaymentMethod; label: string }[] = [
  { code: 'CASH', label: 'Dinheiro' },
  { code: 'PIX_MANUAL', label: 'Pix manual' },
  { code: 'CARD_MANUAL', label: 'Cartão manual' },
  { code: 'CARD_TEF', label: 'Cartão via TEF' },
  { code: 'STORE_CREDIT', label: 'Crédito da loja' },
  { code: 'SIGNED_ACCOUNT', label: 'Conta assinada' },
  { code: 'VOUCHER', label: 'Vale' },
];

export const MANUAL_CARD_BRANDS: readonly { code: string; label: string }[] = [
  { code: 'VISA', label: 'Visa' },
  { code: 'MASTERCARD', label: 'Mastercard' },
  { code: 'ELO', label: 'Elo' },
  { code: 'AMERICAN EXPRESS', label: 'American Express' },
  { code: 'HIPERCARD', label: 'Hipercard' },
  { code: 'DINERS CLUB', label: 'Diners Club' },
  { code: 'SOROCRED', label: 'Sorocred' },
  { code: 'AURA', label: 'Aura' },
  { code: 'CABAL', label: 'Cabal' },
  { code: 'OUTROS', label: 'Outras bandeiras' },
];

/** Methods the NFC-e does not accept yet, with their labels. */
export const FISCAL_UNSUPPORTED_METHODS: Readonly<Record<string, string>> = { VOUCHER: 'Vale' };

export function newPaymentRow(id: string, method: PaymentMethod, amount: string): PaymentRow {
  return { id, method, amount, tenderedAmount: '', reference: '' };
}

/** A changed method starts the row's method-specific data afresh; the amount stays. */
export function withMethod(row: PaymentRow, method: PaymentMethod): PaymentRow {
  return { id: row.id, method, amount: row.amount, tenderedAmount: '', reference: '' };
}

/** A new amount makes the tendered cash meaningless, so it is emptied. */
export function withAmount(row: PaymentRow, amount: string): PaymentRow {
  return { ...row, amount, tenderedAmount: '' };
}

export function withManualCard(row: PaymentRow, change: { cardType?: CardType | ''; cardBrand?: string }): PaymentRow {
  const { metadata: _metadata, ...rest } = row;
  return { ...rest, ...change };
}

export interface RowLockInput {
  busy: boolean;
  payerLocked: boolean;
}

/** A row is locked while a step runs, once authorised, and while a Payer attempt holds it. */
export function isRowLocked(row: PaymentRow, { busy, payerLocked }: RowLockInput): boolean {
  return busy || row.reference !== '' || (payerLocked && row.method === 'CARD_TEF');
}

export function hasCardReference(rows: readonly PaymentRow[]): boolean {
  return rows.some((row) => row.reference !== '');
}
