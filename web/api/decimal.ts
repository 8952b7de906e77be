// Money and quantities as the page holds them: whole cents and whole
// millionths of a unit, read exactly from the ERP's decimal texts (or JSON
// numbers) and added, multiplied and compared as integers. Binary floating
// point appears only where a number is drawn on screen or written into a JSON
// body. Rounding is half-up, away from zero (2.345 -> 2.35, -2.345 -> -2.35),
// the way receipts round. The texts live beside this, in decimalText.ts.

import type { Decimal } from '../native/snapshotRecords';

/** A decimal as the ERP sends it (declared beside the snapshot's records, which hold such values). */
export type { Decimal };

/** An amount in whole cents. */
export type Cents = number;

/** A quantity (or a unit price finer than a cent) in millionths of a unit. */
export type Micros = number;

export const MICROS_PER_UNIT = 1_000_000;

/** A decimal split into an integer of digits and a power of ten: value = digits / 10^scale, scale >= 0. */
interface ScaledDecimal {
  digits: bigint;
  scale: number;
}

const DECIMAL_TEXT = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/;
const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);

interface DecimalParts {
  negative: boolean;
  whole: string;
  fraction: string;
  /** The exponent as written; undefined in plain notation. */
  exponent: string | undefined;
}

function decimalParts(value: unknown): DecimalParts | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    // A number's shortest text is the value the ERP meant (1.1, not 1.100000000000000088...).
    text = String(value);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else {
    return null;
  }
  const match = DECIMAL_TEXT.exec(text);
  if (!match) return null;
  const [, sign, whole = '', fraction = '', exponent] = match;
  if (whole === '' && fraction === '') return null;
  return { negative: sign === '-', whole, fraction, exponent };
}

/** The one reader of decimals: a decimal text or a finite number, exactly; null when it is neither. */
export function readScaled(value: unknown): ScaledDecimal | null {
  const parts = decimalParts(value);
  if (!parts) return null;
  const exponent = parts.exponent === undefined ? 0 : Number.parseInt(parts.exponent, 10);
  if (!Number.isSafeInteger(exponent) || Math.abs(exponent) > 400) return null;
  let digits = BigInt((parts.whole || '0') + parts.fraction);
  let scale = parts.fraction.length - exponent;
  if (scale < 0) {
    digits *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { digits: parts.negative ? -digits : digits, scale };
}

/** numerator / denominator rounded half-up (away from zero); denominator > 0. */
function divideHalfUp(numerator: bigint, denominator: bigint): bigint {
  const negative = numerator < 0n;
  const magnitude = negative ? -numerator : numerator;
  const rounded = (magnitude * 2n + denominator) / (denominator * 2n);
  return negative ? -rounded : rounded;
}

function atScale({ digits, scale }: ScaledDecimal, target: number): bigint {
  if (scale <= target) return digits * 10n ** BigInt(target - scale);
  return divideHalfUp(digits, 10n ** BigInt(scale - target));
}

function safeInteger(value: bigint): number | null {
  return value > MAX_SAFE || value < -MAX_SAFE ? null : Number(value);
}

function safeOrThrow(value: bigint): number {
  const result = safeInteger(value);
  if (result === null) throw new RangeError('amount out of range');
  return result;
}

/** Whether the value reads as a decimal at all. */
export function isDecimal(value: unknown): value is Decimal {
  return readScaled(value) !== null;
}

/** A decimal amount (text such as "18.90" or a number) in cents, rounded half-up; null when unreadable. */
export function toCents(value: unknown): Cents | null {
  const decimal = readScaled(value);
  return decimal && safeInteger(atScale(decimal, 2));
}

/** toCents with a fallback for absent or unreadable values (an absent amount counts as zero on screen). */
export function centsOr(value: unknown, fallback: Cents = 0): Cents {
  return toCents(value) ?? fallback;
}

/** A decimal text or number in millionths, rounded half-up; null when unreadable. */
export function toMicros(value: unknown): Micros | null {
  const decimal = readScaled(value);
  return decimal && safeInteger(atScale(decimal, 6));
}

/** toMicros with a fallback for absent or unreadable values. */
export function microsOr(value: unknown, fallback: Micros = 0): Micros {
  return toMicros(value) ?? fallback;
}

/** Whether a typed text is a plain decimal (no exponent) with no more than six decimals, as a field of step 0.000001 takes it. */
export function isWholeMicros(value: string): boolean {
  const parts = decimalParts(value);
  return parts !== null && parts.exponent === undefined && parts.fraction.length <= 6;
}

/** The sign of left - right, exactly ("1.10" equals 1.1); null when either is unreadable. */
export function compareDecimals(left: unknown, right: unknown): -1 | 0 | 1 | null {
  const a = readScaled(left);
  const b = readScaled(right);
  if (!a || !b) return null;
  const scale = Math.max(a.scale, b.scale);
  const difference = atScale(a, scale) - atScale(b, scale);
  return difference < 0n ? -1 : difference > 0n ? 1 : 0;
}

/** The sum of whole-cent amounts. */
export function addCents(...amounts: readonly Cents[]): Cents {
  let total = 0;
  for (const amount of amounts) total += amount;
  return total;
}

/** An exact product of two decimals (a unit price and a quantity) rounded half-up to cents: 1.10 x 3 is 330. */
export function productCents(price: Decimal, quantity: Decimal): Cents {
  const left = readScaled(price);
  const right = readScaled(quantity);
  if (!left || !right) throw new RangeError(`not a price and quantity: ${String(price)} x ${String(quantity)}`);
  return safeOrThrow(atScale({ digits: left.digits * right.digits, scale: left.scale + right.scale }, 2));
}

/**
 * part as a percentage of whole (1000 of 20000 is 5), for a JSON number the
 * ERP reads. A ratio seldom ends (1 of 3), so this is the one division of two
 * exact integers: the binary64 nearest the true percentage.
 */
export function percentOf(part: Cents, whole: Cents): number {
  return (part * 100) / whole;
}
