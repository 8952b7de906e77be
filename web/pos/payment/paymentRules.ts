// The payment rules: the balance on screen and the checks of a confirmation.
// Every comparison is made in whole cents; an amount that is not a whole
// number of cents cannot be paid.

import type { Customer, PaymentMetadata, Sale, SalePayment } from '../../api/records';
import { addCents, toCents, type Cents } from '../../api/decimal';
import { formatMoney } from '../../api/decimalText';
import { FISCAL_UNSUPPORTED_METHODS, MANUAL_CARD_BRANDS, type PaymentRow } from './paymentRow';

export interface PaymentBalance {
  change: Cents;
  missing: Cents;
  excess: Cents;
}

/** The cents of a typed value for the balance: negative or unreadable counts 0. */
function balanceCents(value: unknown): Cents {
  const cents = toCents(value);
  return cents === null || cents < 0 ? 0 : cents;
}

function tenderedCents(row: PaymentRow): Cents {
  return row.tenderedAmount.trim() === '' ? balanceCents(row.amount) : balanceCents(row.tenderedAmount);
}

export function computePaymentBalance(total: unknown, rows: readonly PaymentRow[]): PaymentBalance {
  let paid = 0;
  let shortfall = 0;
  let change = 0;
  for (const row of rows) {
    const amount = balanceCents(row.amount);
    paid += amount;
    if (row.method === 'CASH') {
      const tendered = tenderedCents(row);
      shortfall += Math.max(0, amount - tendered);
      change += Math.max(0, tendered - amount);
    }
  }
  const totalCents = balanceCents(total);
  return {
    change,
    missing: Math.max(0, totalCents - paid) + shortfall,
    excess: Math.max(0, paid - totalCents),
  };
}

/** The sum of the rows' amounts as shown ("Informado"); an empty or unreadable amount counts 0. */
export function informedCents(rows: readonly PaymentRow[]): Cents {
  return addCents(...rows.map((row) => balanceCents(row.amount)));
}

/** The exact cents of a decimal text with at most two decimal places (trailing zeros allowed); null otherwise. */
export function wholeCents(value: string): Cents | null {
  const text = value.trim();
  const match = /^\+?(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return null;
  const fraction = match[2] ?? '';
  if (/[^0]/.test(fraction.slice(2))) return null;
  return toCents(text);
}

/** True when a cash row was handed less than its amount (an empty tendered text is exactly the amount). */
export function cashShortOfAmount(row: PaymentRow): boolean {
  if (row.method !== 'CASH' || row.tenderedAmount.trim() === '') return false;
  const amount = toCents(row.amount);
  const tendered = toCents(row.tenderedAmount);
  return amount !== null && tendered !== null && tendered < amount;
}

export const CASH_SHORT_TEXT = 'Valor recebido em dinheiro menor que o valor do pagamento.';
export const AMOUNTS_TEXT = 'Confira os valores: os pagamentos devem corresponder ao total da venda.';
export const FRACTIONAL_CENTS_TEXT = 'Confira os valores: use no máximo duas casas decimais em cada pagamento.';

/**
 * Every row above zero and in whole cents, the sum equal to the total to the
 * cent, and no cash row handed less than its amount.
 */
export function checkPaymentAmounts(total: unknown, rows: readonly PaymentRow[]): string | null {
  let paid = 0;
  for (const row of rows) {
    const amount = toCents(row.amount);
    if (amount === null || amount <= 0) return AMOUNTS_TEXT;
    if (wholeCents(row.amount) === null) return FRACTIONAL_CENTS_TEXT;
    paid += amount;
  }
  const totalCents = toCents(total);
  if (totalCents === null || paid !== totalCents) return AMOUNTS_TEXT;
  if (rows.some(cashShortOfAmount)) return CASH_SHORT_TEXT;
  return null;
}

export function manualCardMetadata(cardType: unknown, brand: unknown): PaymentMetadata | string {
  if (cardType !== 'CREDIT' && cardType !== 'DEBIT') return 'Selecione crédito ou débito para o cartão manual.';
  if (typeof brand !== 'string' || !MANUAL_CARD_BRANDS.some((entry) => entry.code === brand)) {
    return 'Selecione a bandeira do cartão manual.';
  }
  return { modalidade: cardType, bandeira_operadora: brand, source: 'MANUAL' };
}

/** Manual-card rows with their metadata (and no reference), or the first row's refusal. */
export function withManualCardMetadata(rows: readonly PaymentRow[]): PaymentRow[] | string {
  const result: PaymentRow[] = [];
  for (const row of rows) {
    if (row.method !== 'CARD_MANUAL') {
      result.push(row);
      continue;
    }
    const metadata = manualCardMetadata(row.cardType, row.cardBrand);
    if (typeof metadata === 'string') return metadata;
    result.push({ ...row, metadata, reference: '' });
  }
  return result;
}

export function hasSignedAccountPayment(list: readonly (PaymentRow | SalePayment)[]): boolean {
  return list.some((entry) => entry.method === 'SIGNED_ACCOUNT');
}

export function fiscalUnsupportedLabels(rows: readonly PaymentRow[]): string[] {
  const labels: string[] = [];
  for (const row of rows) {
    const label = FISCAL_UNSUPPORTED_METHODS[row.method];
    if (label !== undefined && !labels.includes(label)) labels.push(label);
  }
  return labels;
}

/** The NFC-e warning of the dialog, or null when every method is accepted. */
export function fiscalUnsupportedWarning(rows: readonly PaymentRow[]): string | null {
  const labels = fiscalUnsupportedLabels(rows);
  if (labels.length === 0) return null;
  const verb = labels.length === 1 ? 'é aceito' : 'são aceitos';
  return `${labels.join(' e ')} ainda não ${verb} na NFC-e: a venda será gravada e a nota falhará. Combine com o responsável antes de entregar a mercadoria.`;
}

/** The signed-account check of a confirmation; null when it passes or no row uses it. */
export function checkSignedAccount(
  sale: Pick<Sale, 'customer' | 'signedAccount'>,
  rows: readonly PaymentRow[],
  companyId: string,
): string | null {
  const owed = addCents(...rows.filter((row) => row.method === 'SIGNED_ACCOUNT').map((row) => toCents(row.amount) ?? 0));
  if (owed <= 0) return null;
  const customer: Customer | null | undefined = sale.customer;
  if (!customer) return 'Conta assinada: selecione o funcionário como cliente da venda.';
  const account = sale.signedAccount;
  if (account) {
    if (!account.eligible) return account.message || 'Conta assinada não liberada.';
    const available = toCents(account.availableAmount ?? 0) ?? 0;
    if (available < owed) return `Limite da conta assinada insuficiente: disponível ${formatMoney(account.availableAmount ?? 0)}.`;
    return null;
  }
  if (customer.user?.status !== 'ACTIVE') return 'Conta assinada exige selecionar um cliente vinculado a usuário ativo.';
  const limit = (customer.creditLimits ?? []).find((entry) => entry.active && entry.companyId === companyId);
  if (!limit || (toCents(limit.availableAmount) ?? 0) < owed) {
    return 'Conta assinada não liberada ou com limite disponível insuficiente.';
  }
  return null;
}

/** The dialog's signed-account line: its text and whether it is an alert. */
export function signedAccountLine(sale: Pick<Sale, 'customer' | 'signedAccount'>): { text: string; alert: boolean } {
  if (!sale.customer) return { text: 'Conta assinada: selecione o funcionário como cliente da venda.', alert: false };
  const account = sale.signedAccount;
  if (account && !account.eligible) return { text: account.message ?? '', alert: true };
  const holder = account?.holderName || sale.customer.name;
  const shown = account?.availableAmount;
  const hasAvailable = (typeof shown === 'string' && shown !== '') || (typeof shown === 'number' && shown !== 0);
  const available = hasAvailable ? ` · disponível ${formatMoney(shown)}` : '';
  return { text: `Conta assinada de ${holder}${available}. O comprovante para assinatura será impresso ao confirmar.`, alert: false };
}
