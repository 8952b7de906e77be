// The hits of one product search, as the result list draws them: every hit
// stays reachable, but the rows are read a window at a time, so a search
// that finds the whole catalogue costs the page no more than the rows it
// shows. The offline catalogue's worker keeps its hits and answers windows
// of rows; the ERP's answer, already on the page, is read from its array.

import type { Product } from '../../api/records';
import type { Decimal } from '../../api/decimal';

/** What one row of the result list shows: "{name}", "{sku} · {price}", and the variant select or "Adicionar". */
export interface ResultRow {
  readonly name: string;
  readonly sku: string;
  readonly suggestedPrice: Decimal | null | undefined;
  readonly allowPosPriceOverride: boolean;
  /** The product's variants, in its order (empty for "Adicionar"). */
  readonly variants: readonly { readonly id: string; readonly name: string }[];
}

export interface ResultList {
  /** How many hits there are; 0 hides the list. */
  readonly count: number;
  /** The rows of hits start .. end - 1, in the search's order (end is clamped to count). */
  rows(start: number, end: number): Promise<readonly ResultRow[]>;
  /** The whole product of one hit, for the add. */
  product(index: number): Promise<Product>;
}

export function rowOf(product: Product): ResultRow {
  return {
    name: product.name,
    sku: product.sku,
    suggestedPrice: product.suggestedPrice,
    allowPosPriceOverride: product.allowPosPriceOverride === true,
    variants: (product.variants ?? []).map((variant) => ({ id: variant.id, name: variant.name })),
  };
}

/** The list of products already held by the page (the ERP's answer). */
export function listOfProducts(products: readonly Product[]): ResultList {
  if (products.length === 0) return EMPTY_RESULT_LIST;
  return {
    count: products.length,
    rows: (start, end) => Promise.resolve(products.slice(start, Math.min(end, products.length)).map(rowOf)),
    product: (index) => {
      const product = products[index];
      return product === undefined ? Promise.reject(new Error(`no hit ${index}`)) : Promise.resolve(product);
    },
  };
}

export const EMPTY_RESULT_LIST: ResultList = {
  count: 0,
  rows: () => Promise.resolve([]),
  product: (index) => Promise.reject(new Error(`no hit ${index}`)),
};
