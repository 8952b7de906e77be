// Cents and millionths written out: the ERP's decimal text (shortest form,
// "." as separator), the JSON number a body carries, the two-decimal text of
// a money field, and pt-BR currency. Every text is formed from the integer's
// digits, never from a binary64 value.

import { centsOr, readScaled, type Cents, type Decimal, type Micros } from './decimal';

/** digits / 10^scale in plain notation: no exponent, no trailing zeros, "0" for zero. */
function plainText(digits: bigint, scale: number): string {
  const negative = digits < 0n;
  const text = (negative ? -digits : digits).toString().padStart(scale + 1, '0');
  const whole = text.slice(0, text.length - scale);
  const fraction = text.slice(text.length - scale).replace(/0+$/, '');
  return `${negative ? '-' : ''}${whole}${fraction === '' ? '' : `.${fraction}`}`;
}

function wholeUnits(value: number, what: string): bigint {
  if (!Number.isSafeInteger(value)) throw new RangeError(`not whole ${what}: ${value}`);
  return BigInt(value);
}

/** The ERP's shortest decimal text of a decimal, exactly ("10.50" -> "10.5", 1e21 -> "1000000000000000000000"); throws when unreadable. */
export function decimalText(value: Decimal): string {
  const decimal = readScaled(value);
  if (!decimal) throw new RangeError(`not a decimal: ${String(value)}`);
  return plainText(decimal.digits, decimal.scale);
}

/** The ERP's decimal text of an amount: shortest form, "." as separator (330 -> "3.3", 1250 -> "12.5", 0 -> "0"). */
export function centsToDecimalText(cents: Cents): string {
  return plainText(wholeUnits(cents, 'cents'), 2);
}

/** The amount as a number of reais, for fields the ERP reads as JSON numbers (exact to the cent in binary64). */
export function centsToNumber(cents: Cents): number {
  return Number(centsToDecimalText(cents));
}

/** The amount with exactly two decimals and a dot, as a money field holds it (1250 -> "12.50"). */
export function centsToTwoDecimals(cents: Cents): string {
  const negative = cents < 0;
  const text = wholeUnits(Math.abs(cents), 'cents').toString().padStart(3, '0');
  return `${negative ? '-' : ''}${text.slice(0, -2)}.${text.slice(-2)}`;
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

/** Millionths as the shortest decimal text ("1.5", "2", "0.000001"). */
export function microsToText(micros: Micros): string {
  return plainText(wholeUnits(micros, 'millionths'), 6);
}

/** Millionths as the JSON number a request carries. */
export function microsToNumber(micros: Micros): number {
  return Number(microsToText(micros));
}
