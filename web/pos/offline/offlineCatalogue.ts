// The offline catalogue's rules: how a snapshot text is read and checked,
// how codes compare (a key per code: cleaned and upper-cased), the variant a
// code chooses, and the search over a snapshot's products as parsed objects.
// The worker keeps a compact form of the same catalogue (compactCatalogue.ts)
// and answers by these rules; the parsed form here is what it is compared
// with, and what the benchmarks measure beside their baselines.

import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Product, ProductVariant } from '../../api/records';
import { isSyncSnapshot } from '../../api/recordShapes';
import { snapshotHeaderOf, type SnapshotHeader, type SyncSnapshot } from '../../native/snapshotRecords';
import { sanitizeScannedCode } from '../../devices';
import { buildCodeIndex, EMPTY_CODE_INDEX, lookUpCode, type CodeIndex } from './codeIndex';

export interface OfflineCatalogue {
  products: readonly Product[];
  /** The products' names lower-cased by the pt-BR rules, in the same order. */
  lowerNames: readonly string[];
  /** Product positions by code key. */
  byCode: CodeIndex;
}

export interface CatalogueMatch {
  product: Product;
  variant: ProductVariant | undefined;
}

/**
 * The key two codes share exactly when sameScannedCode holds for them. Codes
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

const EMPTY_CATALOGUE: OfflineCatalogue = { products: [], lowerNames: [], byCode: EMPTY_CODE_INDEX };

/** Builds the catalogue of a snapshot (an empty one without a snapshot). */
export function buildOfflineCatalogue(snapshot: SyncSnapshot | undefined): OfflineCatalogue {
  const products = Array.isArray(snapshot?.products) ? snapshot.products : [];
  if (products.length === 0) return EMPTY_CATALOGUE;
  const lowerNames = new Array<string>(products.length);
  const keys: string[] = [];
  const positions: number[] = [];
  for (let index = 0; index < products.length; index += 1) {
    lowerNames[index] = lowerNameOf(products[index]);
    addProductCodes(keys, positions, products[index], index);
  }
  return { products, lowerNames, byCode: buildCodeIndex(keys, positions) };
}

/** Where a snapshot text comes from: the ERP's answer, or the copy the host keeps. */
export type SnapshotOrigin = 'answer' | 'stored';

export const STORED_SNAPSHOT_UNREADABLE_MESSAGE = 'O catálogo offline salvo neste terminal está ilegível';

/**
 * Reads a snapshot text into its header and catalogue. A text that is no
 * JSON, or not a snapshot, fails: from the ERP as any malformed answer does
 * (INVALID_ANSWER_MESSAGE), from the host's copy with a text that says so.
 */
export function readSnapshotCatalogue(
  text: string,
  origin: SnapshotOrigin = 'stored',
): { header: SnapshotHeader; catalogue: OfflineCatalogue } {
  const snapshot = readSnapshot(text, origin);
  return { header: snapshotHeaderOf(snapshot), catalogue: buildOfflineCatalogue(snapshot) };
}

/** The snapshot of a text, parsed and checked; refused with the origin's message. */
export function readSnapshot(text: string, origin: SnapshotOrigin = 'stored'): SyncSnapshot {
  const refusal = origin === 'answer' ? INVALID_ANSWER_MESSAGE : STORED_SNAPSHOT_UNREADABLE_MESSAGE;
  let snapshot: unknown;
  try {
    snapshot = JSON.parse(text);
  } catch {
    throw new Error(refusal);
  }
  if (!isSyncSnapshot(snapshot)) throw new Error(refusal);
  return snapshot;
}

function matchesCode(code: string | undefined, key: string): boolean {
  return typeof code === 'string' && codeKey(code) === key;
}

/** The first variant whose sku or a barcode carries the code; undefined when none does. */
export function variantWithCode(product: Product, key: string): ProductVariant | undefined {
  return (product.variants ?? []).find(
    (variant) => matchesCode(variant.sku, key) || (variant.barcodes ?? []).some((barcode) => matchesCode(barcode.code, key)),
  );
}

export interface OfflineSearchResult {
  /** Every product whose name holds the text or that carries the code, in catalogue order. */
  list: Product[];
  /** The first product of the list that carries the code, with its matching variant. */
  exact: CatalogueMatch | undefined;
}

/**
 * Searches the catalogue: trimmedText is the search text as typed (trimmed),
 * code its cleaned form.
 */
export function searchOfflineCatalogue(catalogue: OfflineCatalogue, trimmedText: string, code: string): OfflineSearchResult {
  const fragment = trimmedText.toLowerCase();
  const key = code === '' ? '' : codeKey(code);
  const coded = key === '' ? undefined : lookUpCode(catalogue.byCode, key);
  const list: Product[] = [];
  const { products, lowerNames } = catalogue;
  let next = 0; // position in `coded`
  for (let index = 0; index < products.length; index += 1) {
    let hit = lowerNames[index].includes(fragment);
    if (coded !== undefined && next < coded.length && coded[next] === index) {
      hit = true;
      next += 1;
    }
    if (hit) list.push(products[index]);
  }
  const first = coded?.[0];
  const exact =
    first === undefined ? undefined : { product: products[first], variant: variantWithCode(products[first], key) };
  return { list, exact };
}

/** What an offline search at the counter finds: an exact code match, else the list of hits. */
export interface OfflineLookUp {
  exact: CatalogueMatch | undefined;
  list: Product[];
}

/**
 * The counter's offline search: the product carrying the cleaned code when
 * one does (no name walk then), else every product the text or code finds.
 */
export function lookUpOffline(catalogue: OfflineCatalogue, trimmedText: string, code: string): OfflineLookUp {
  const exact = code === '' ? undefined : findByCode(catalogue, code);
  if (exact !== undefined) return { exact, list: [] };
  return { exact: undefined, list: searchOfflineCatalogue(catalogue, trimmedText, code).list };
}

/** The exact code match only (a scan), without walking the names. */
export function findByCode(catalogue: OfflineCatalogue, code: string): CatalogueMatch | undefined {
  const key = codeKey(code);
  const first = key === '' ? undefined : lookUpCode(catalogue.byCode, key)[0];
  if (first === undefined) return undefined;
  const product = catalogue.products[first];
  return { product, variant: variantWithCode(product, key) };
}
