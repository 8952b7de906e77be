// Money and quantities arrive from the ERP as decimal texts (or, from some
// servers, as JSON numbers); both read to the same binary64 value.

/** A decimal as the ERP sends it. */
export type Decimal = string | number;

/** Plain decimal conversion of a text or a number; anything else, or an empty text, gives NaN. */
export function readDecimal(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string') {
    const text = value.trim();
    return text === '' ? Number.NaN : Number(text);
  }
  return Number.NaN;
}

/** readDecimal, with a fallback for absent or unreadable values. */
export function readDecimalOr(value: unknown, fallback: number): number {
  const number = readDecimal(value);
  return Number.isFinite(number) ? number : fallback;
}

/**
 * The shortest decimal text that reads back to the same value, in plain
 * notation (no exponent), "0" for zero.
 */
export function decimalText(value: number): string {
  if (!Number.isFinite(value)) throw new RangeError(`not a finite decimal: ${value}`);
  if (value === 0) return '0';
  const shortest = String(value);
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(shortest);
  if (!match) return shortest;
  const [, sign, lead, rest = '', exponentText] = match;
  const digits = lead + rest;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  const integerLength = exponent + 1;
  if (digits.length <= integerLength) return sign + digits + '0'.repeat(integerLength - digits.length);
  return `${sign}${digits.slice(0, integerLength)}.${digits.slice(integerLength)}`;
}
