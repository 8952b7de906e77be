// Quantities of a return are counted in whole millionths of a unit (the
// field's step is 0.000001), so what was sold, what came back and what is
// left are added and subtracted as integers, never as decimal texts.

import type { Sale, SaleItem } from '../../api/records';
import { decimalText } from '../../api/decimal';

/** A quantity in millionths of a unit. */
export type Micros = number;

export const MICROS_PER_UNIT = 1_000_000;
export const QUANTITY_STEP = '0.000001';

const DECIMAL_TEXT = /^([+-]?)(\d*)(?:\.(\d*))?$/;

/** A decimal text or number in millionths, rounded half-up; null when unreadable. */
export function toMicros(value: unknown): Micros | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    text = decimalText(value);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else {
    return null;
  }
  const match = DECIMAL_TEXT.exec(text);
  if (!match) return null;
  const [, sign = '', whole = '', fraction = ''] = match;
  if (whole === '' && fraction === '') return null;
  const kept = (fraction + '000000').slice(0, 6);
  let micros = Number(whole || '0') * MICROS_PER_UNIT + Number(kept);
  if (fraction.length > 6 && Number(fraction[6]) >= 5) micros += 1;
  if (!Number.isSafeInteger(micros)) return null;
  return sign === '-' && micros !== 0 ? -micros : micros;
}

/** Whether a text holds a quantity with no more than six decimals. */
export function isWholeMicros(value: string): boolean {
  const match = DECIMAL_TEXT.exec(value.trim());
  return match != null && (match[3] ?? '').length <= 6 && (match[2] !== '' || (match[3] ?? '') !== '');
}

/** Millionths as the shortest decimal text ("1.5", "2", "0.000001"). */
export function microsToText(micros: Micros): string {
  const negative = micros < 0;
  const magnitude = Math.abs(micros);
  const whole = Math.floor(magnitude / MICROS_PER_UNIT);
  const fraction = String(magnitude % MICROS_PER_UNIT).padStart(6, '0').replace(/0+$/, '');
  const text = fraction === '' ? String(whole) : `${whole}.${fraction}`;
  return negative && magnitude !== 0 ? `-${text}` : text;
}

/** Millionths as the JSON number a request carries. */
export function microsToNumber(micros: Micros): number {
  return Number(microsToText(micros));
}

export interface ReturnLine {
  item: SaleItem;
  sold: Micros;
  returned: Micros;
  left: Micros;
}

/** How much of an item the completed returns of the sale took back. */
export function returnedMicros(sale: Pick<Sale, 'returns'>, itemId: string): Micros {
  let returned = 0;
  for (const entry of sale.returns ?? []) {
    if (entry?.status !== 'COMPLETED') continue;
    for (const line of entry.items ?? []) {
      if (line.saleItemId === itemId) returned += toMicros(line.quantity) ?? 0;
    }
  }
  return returned;
}

/** Sold, returned and left (never below 0) for every item of the sale. */
export function returnLines(sale: Pick<Sale, 'items' | 'returns'>): ReturnLine[] {
  return (sale.items ?? []).map((item) => {
    const sold = toMicros(item.quantity) ?? 0;
    const returned = returnedMicros(sale, item.id);
    return { item, sold, returned, left: Math.max(0, sold - returned) };
  });
}
