// Money on the counter is held as whole cents (an integer number of centavos).
// Every total is formed by adding or multiplying integers; binary floating
// point only appears when a value is drawn on screen. Rounding is half-up,
// away from zero (2.345 -> 2.35, -2.345 -> -2.35), the way receipts round.

import { decimalText, type Decimal } from '../api/decimal';

/** An amount in whole cents. */
export type Cents = number;

/** A decimal split into an integer of digits and a power of ten: value = digits / 10^scale. */
interface ScaledDecimal {
  digits: bigint;
  scale: number;
}

const DECIMAL_TEXT = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/;

/** Reads a decimal text or a finite number exactly; null when it is neither. */
function scaledDecimal(value: unknown): ScaledDecimal | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    // The shortest text of a number is the value the ERP meant (1.1, not 1.100000000000000088...).
    text = decimalText(value);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else {
    return null;
  }
  const match = DECIMAL_TEXT.exec(text);
  if (!match) return null;
  const [, sign = '', whole = '', fraction = '', exponentText] = match;
  if (whole === '' && fraction === '') return null;
  const exponent = exponentText === undefined ? 0 : Number(exponentText);
  if (!Number.isSafeInteger(exponent) || Math.abs(exponent) > 400) return null;
  let digits = BigInt((whole || '0') + fraction);
  let scale = fraction.length - exponent;
  if (scale < 0) {
    digits *= 10n ** BigInt(-scale);
    scale = 0;
  }
  if (sign === '-') digits = -digits;
  return { digits, scale };
}

/** numerator / denominator rounded half-up (away from zero); denominator > 0. */
function divideHalfUp(numerator: bigint, denominator: bigint): bigint {
  const negative = numerator < 0n;
  const magnitude = negative ? -numerator : numerator;
  const rounded = (magnitude * 2n + denominator) / (denominator * 2n);
  return negative ? -rounded : rounded;
}

function toSafeCents(value: bigint): Cents | null {
  const cents = Number(value);
  return Number.isSafeInteger(cents) ? cents + 0 : null; // + 0 turns -0 into 0
}

/** A decimal amount (text such as "18.90" or a number) in cents, rounded half-up; null when unreadable. */
export function toCents(value: unknown): Cents | null {
  const decimal = scaledDecimal(value);
  if (!decimal) return null;
  return toSafeCents(scaleToCents(decimal));
}

function scaleToCents({ digits, scale }: ScaledDecimal): bigint {
  if (scale <= 2) return digits * 10n ** BigInt(2 - scale);
  return divideHalfUp(digits, 10n ** BigInt(scale - 2));
}

/** toCents with a fallback for absent or unreadable values (an absent amount counts as zero on screen). */
export function centsOr(value: unknown, fallback: Cents = 0): Cents {
  return toCents(value) ?? fallback;
}

/** The sum of whole-cent amounts. */
export function addCents(...amounts: readonly Cents[]): Cents {
  let total = 0;
  for (const amount of amounts) total += amount;
  return total;
}

/** A unit price times a quantity (which may be fractional: 0.75 kg), rounded half-up to cents. */
export function multiplyCents(unit: Cents, quantity: Decimal): Cents {
  const decimal = scaledDecimal(quantity);
  if (!decimal) throw new RangeError(`not a quantity: ${String(quantity)}`);
  const product = divideHalfUp(BigInt(unit) * decimal.digits, 10n ** BigInt(decimal.scale));
  const cents = toSafeCents(product);
  if (cents === null) throw new RangeError('amount out of range');
  return cents;
}

/** An exact product of two decimals (a unit price and a quantity) rounded half-up to cents: 1.10 x 3 is 330. */
export function productCents(price: Decimal, quantity: Decimal): Cents {
  const left = scaledDecimal(price);
  const right = scaledDecimal(quantity);
  if (!left || !right) throw new RangeError(`not a price and quantity: ${String(price)} x ${String(quantity)}`);
  const cents = toSafeCents(scaleToCents({ digits: left.digits * right.digits, scale: left.scale + right.scale }));
  if (cents === null) throw new RangeError('amount out of range');
  return cents;
}

/** percent % of an amount (percent as "12.5" or 12.5), rounded half-up to cents. */
export function percentageOfCents(amount: Cents, percent: Decimal): Cents {
  const decimal = scaledDecimal(percent);
  if (!decimal) throw new RangeError(`not a percentage: ${String(percent)}`);
  const product = divideHalfUp(BigInt(amount) * decimal.digits, 100n * 10n ** BigInt(decimal.scale));
  const cents = toSafeCents(product);
  if (cents === null) throw new RangeError('amount out of range');
  return cents;
}

/** The ERP's decimal text of an amount: shortest form, "." as separator (330 -> "3.3", 1250 -> "12.5", 0 -> "0"). */
export function centsToDecimalText(cents: Cents): string {
  if (!Number.isSafeInteger(cents)) throw new RangeError(`not whole cents: ${cents}`);
  const negative = cents < 0;
  const magnitude = Math.abs(cents);
  const whole = Math.floor(magnitude / 100);
  const fraction = (magnitude % 100).toString().padStart(2, '0').replace(/0+$/, '');
  const text = fraction === '' ? String(whole) : `${whole}.${fraction}`;
  return negative && magnitude !== 0 ? `-${text}` : text;
}

/** The amount as a number of reais, for fields the ERP reads as JSON numbers (exact to the cent in binary64). */
export function centsToNumber(cents: Cents): number {
  return Number(centsToDecimalText(cents));
}

const BRL = new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' });

/** pt-BR currency text of an amount in cents ("R$ 1.234,50"). */
export function formatCents(cents: Cents): string {
  return BRL.format(centsToNumber(cents));
}

/** pt-BR currency text of a decimal the ERP sent; absent or unreadable shows as zero. */
export function formatMoney(value: unknown): string {
  return formatCents(centsOr(value, 0));
}
