// The offline catalogue's rules, which the worker's catalogue
// (snapshotStream.ts reads it, compactCatalogue.ts searches it) and the
// counter's match of the ERP's own results (pos/sale/productMatch.ts) share:
// how codes compare (a key per code: cleaned and upper-cased), the codes and
// the searched name of a product, the variant a code chooses, and the text a
// refused snapshot is reported with.

import type { Product, ProductVariant } from '../../api/records';
import { sanitizeScannedCode } from '../../devices';

export interface CatalogueMatch {
  product: Product;
  variant: ProductVariant | undefined;
}

/**
 * The key two codes share exactly when they are equal once cleaned
 * (sanitizeScannedCode) and upper-cased by the pt-BR rules. Codes
 * are nearly always printable ASCII without spaces: those need no cleaning,
 * their pt-BR upper case is the plain one, and one without lower-case letters
 * is its own key (a catalogue holds a few hundred thousand codes).
 */
export function codeKey(code: string): string {
  let lower = false;
  for (let index = 0; index < code.length; index += 1) {
    const unit = code.charCodeAt(index);
    if (unit < 0x21 || unit > 0x7e) return sanitizeScannedCode(code).toLocaleUpperCase('pt-BR');
    if (unit >= 0x61 && unit <= 0x7a) lower = true;
  }
  return lower ? code.toUpperCase() : code;
}

function addKey(keys: string[], positions: number[], code: unknown, position: number): void {
  if (typeof code !== 'string') return;
  const key = codeKey(code);
  if (key === '') return;
  keys.push(key);
  positions.push(position);
}

/** Adds the code keys of one product (its sku, barcodes, and its variants' skus and barcodes) at its position. */
export function addProductCodes(keys: string[], positions: number[], product: Product, position: number): void {
  addKey(keys, positions, product.sku, position);
  for (const barcode of product.barcodes ?? []) addKey(keys, positions, barcode?.code, position);
  for (const variant of product.variants ?? []) {
    addKey(keys, positions, variant?.sku, position);
    for (const barcode of variant?.barcodes ?? []) addKey(keys, positions, barcode?.code, position);
  }
}

/** A product's name lower-cased as a search compares it ('' for a product without a name text). */
export function lowerNameOf(product: Product): string {
  // pt-BR has no lower-casing rules of its own: the root rules are the pt-BR ones.
  return typeof product.name === 'string' ? product.name.toLowerCase() : '';
}

/** Where a snapshot text comes from: the ERP's answer, or the copy the host keeps. */
export type SnapshotOrigin = 'answer' | 'stored';

export const STORED_SNAPSHOT_UNREADABLE_MESSAGE = 'O catálogo offline salvo neste terminal está ilegível';

function matchesCode(code: string | undefined, key: string): boolean {
  return typeof code === 'string' && codeKey(code) === key;
}

/** The first variant whose sku or a barcode carries the code; undefined when none does. */
export function variantWithCode(product: Product, key: string): ProductVariant | undefined {
  return (product.variants ?? []).find(
    (variant) => matchesCode(variant.sku, key) || (variant.barcodes ?? []).some((barcode) => matchesCode(barcode.code, key)),
  );
}
