// The offline catalogue: the snapshot's products, with what a search needs
// worked out once when the snapshot is read. A name search still walks every
// product (it looks for a fragment), but against names lower-cased in
// advance; a code (sku, barcode, a variant's sku or barcode) is found through
// an index keyed by the code as scanned codes compare: cleaned and upper-cased.

import type { Product, ProductVariant } from '../../api/records';
import type { SyncSnapshot } from '../../api/syncRecords';
import { sanitizeScannedCode } from '../../devices';

export interface OfflineCatalogue {
  products: readonly Product[];
  /** The products' names lower-cased by the pt-BR rules, in the same order. */
  lowerNames: readonly string[];
  /** Product positions by code key, each list in catalogue order without repeats. */
  byCode: ReadonlyMap<string, readonly number[]>;
}

export interface CatalogueMatch {
  product: Product;
  variant: ProductVariant | undefined;
}

// Codes are nearly always printable ASCII without spaces: those need no cleaning,
// and their pt-BR upper case is the plain one.
const PLAIN_CODE = /^[\x21-\x7e]*$/;

/** The key two codes share exactly when sameScannedCode holds for them. */
export function codeKey(code: string): string {
  if (PLAIN_CODE.test(code)) return code.toUpperCase();
  return sanitizeScannedCode(code).toLocaleUpperCase('pt-BR');
}

function codesOf(product: Product): string[] {
  const codes: string[] = [];
  if (typeof product.sku === 'string') codes.push(product.sku);
  for (const barcode of product.barcodes ?? []) if (typeof barcode?.code === 'string') codes.push(barcode.code);
  for (const variant of product.variants ?? []) {
    if (typeof variant?.sku === 'string') codes.push(variant.sku);
    for (const barcode of variant?.barcodes ?? []) if (typeof barcode?.code === 'string') codes.push(barcode.code);
  }
  return codes;
}

const EMPTY_CATALOGUE: OfflineCatalogue = { products: [], lowerNames: [], byCode: new Map() };

/** Builds the catalogue of a snapshot (an empty one without a snapshot). */
export function buildOfflineCatalogue(snapshot: SyncSnapshot | undefined): OfflineCatalogue {
  const products = Array.isArray(snapshot?.products) ? snapshot.products : [];
  if (products.length === 0) return EMPTY_CATALOGUE;
  const lowerNames = new Array<string>(products.length);
  const byCode = new Map<string, number[]>();
  for (let index = 0; index < products.length; index += 1) {
    const product = products[index];
    lowerNames[index] = typeof product.name === 'string' ? product.name.toLocaleLowerCase('pt-BR') : '';
    for (const code of codesOf(product)) {
      const key = codeKey(code);
      if (key === '') continue;
      const positions = byCode.get(key);
      if (positions === undefined) byCode.set(key, [index]);
      else if (positions[positions.length - 1] !== index) positions.push(index);
    }
  }
  return { products, lowerNames, byCode };
}

const built = new WeakMap<SyncSnapshot, OfflineCatalogue>();

/** The snapshot's catalogue, built once per snapshot object. */
export function catalogueOf(snapshot: SyncSnapshot | undefined): OfflineCatalogue {
  if (snapshot === undefined) return EMPTY_CATALOGUE;
  let catalogue = built.get(snapshot);
  if (catalogue === undefined) {
    catalogue = buildOfflineCatalogue(snapshot);
    built.set(snapshot, catalogue);
  }
  return catalogue;
}

/** Reads the snapshot text the host keeps and builds its catalogue. */
export function readSnapshotCatalogue(text: string): { snapshot: SyncSnapshot; catalogue: OfflineCatalogue } {
  const snapshot = JSON.parse(text) as SyncSnapshot;
  return { snapshot, catalogue: buildOfflineCatalogue(snapshot) };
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
  const fragment = trimmedText.toLocaleLowerCase('pt-BR');
  const key = code === '' ? '' : codeKey(code);
  const coded = key === '' ? undefined : catalogue.byCode.get(key);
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

/** The exact code match only (a scan), without walking the names. */
export function findByCode(catalogue: OfflineCatalogue, code: string): CatalogueMatch | undefined {
  const key = codeKey(code);
  const first = key === '' ? undefined : catalogue.byCode.get(key)?.[0];
  if (first === undefined) return undefined;
  const product = catalogue.products[first];
  return { product, variant: variantWithCode(product, key) };
}
