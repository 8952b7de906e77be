// Quantities of a return are counted in whole millionths of a unit (the
// field's step is 0.000001), so what was sold, what came back and what is
// left are added and subtracted as integers, never as decimal texts.

import { toMicros, type Micros } from '../../api/decimal';
import type { Sale, SaleItem } from '../../api/records';

/** The step of a return's quantity fields: one millionth of a unit. */
export const QUANTITY_STEP = '0.000001';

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
