// The arithmetic of the one manual discount of a sale, in whole cents. The
// percentage is taken to hundredths of a percent and rounded half-up once, on
// integers, so a half cent always rounds up whatever the size of the base.

import type { Sale } from '../../api/records';
import { centsOr, compareDecimals, percentOf, toCents, type Cents } from '../../api/decimal';
import type { DiscountRequest } from '../workspace/workspaceTypes';

export interface ManualDiscount {
  amount: Cents;
  total: Cents;
}

/** What the manual discount applies to: the subtotal less the promotions, in cents. */
export function discountBase(sale: Pick<Sale, 'originalSubtotal' | 'promotionDiscount'>): Cents {
  return centsOr(sale.originalSubtotal) - centsOr(sale.promotionDiscount);
}

/** The discount and what remains of the base, or the reason it cannot be given. */
export function computeManualDiscount(base: Cents, request: DiscountRequest): ManualDiscount | string {
  if (!Number.isFinite(base) || base <= 0) return 'A venda não possui saldo para desconto.';
  const { type, value } = request;
  const valueCents = toCents(value);
  // The sign and the 100 % limit are asked of the exact value: 0.001 is above zero though below a cent.
  if (valueCents === null || compareDecimals(value, 0) !== 1) return 'Informe um desconto maior que zero.';
  const tooLarge = type === 'MANUAL_PERCENTAGE' ? compareDecimals(value, 100) === 1 : valueCents > base;
  if (tooLarge) return 'O desconto não pode ultrapassar o valor da venda.';
  // valueCents of a percentage is the percentage in hundredths (12.5 % -> 1250).
  const amount = type === 'MANUAL_PERCENTAGE' ? Math.floor((base * valueCents + 5000) / 10000) : valueCents;
  if (amount < 1) return 'O desconto deve ser de pelo menos R$ 0,01.';
  return { amount, total: base - amount };
}

const PERCENT = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 20 });

/**
 * The offline cap, a percentage of the original subtotal. The comparison is
 * made on integers (amount x 100 against cap x subtotal), so a discount exactly
 * at the cap passes. Gives the discount's percentage, or the refusal.
 */
export function checkOfflineDiscountCap(amount: Cents, originalSubtotal: Cents, cap: number): number | string {
  const refusal = `Desconto offline limitado a ${Number.isFinite(cap) ? PERCENT.format(cap) : String(cap)}%.`;
  const capHundredths = Number.isFinite(cap) ? toCents(cap) : null;
  if (!(originalSubtotal > 0) || capHundredths === null) return refusal;
  if (amount * 10000 > capHundredths * originalSubtotal) return refusal;
  return percentOf(amount, originalSubtotal);
}
