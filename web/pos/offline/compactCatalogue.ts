// The offline catalogue as the worker keeps it: the snapshot's text once, as
// the UTF-8 it arrived in, with where each product's JSON lies in it, the
// lower-cased names joined in one string, and the code index. A product is
// parsed again only when it is added or its row is drawn, so 100 000
// products cost about their text, not a parsed object each (about 2.6 KB a
// product). Everything but two strings is a typed array, so the catalogue
// moves from the worker that read it to the one that keeps it by transfer.
// Search rules and order are those of offlineCatalogue.ts.

import type { Product } from '../../api/records';
import type { SyncSnapshot } from '../../native/snapshotRecords';
import { buildCodeIndex, lookUpCode, type CodeIndex } from './codeIndex';
import { addProductCodes, codeKey, lowerNameOf, variantWithCode, type CatalogueMatch } from './offlineCatalogue';

export interface CompactCatalogue {
  /** The snapshot's text as UTF-8, as received (what the host stores). */
  readonly text: Uint8Array<ArrayBuffer>;
  /** Product p's JSON is text[bounds[2p], bounds[2p + 1]). */
  readonly bounds: Int32Array;
  /** Every product's lower-cased name followed by NAME_END, in catalogue order. */
  readonly names: string;
  /** Product p's name starts at names[nameStart[p]]; nameStart[count] is names.length. */
  readonly nameStart: Int32Array;
  readonly byCode: CodeIndex;
}

const NAME_END = '\u0000';

/** The buffers a catalogue moves with, each once. */
export function transferablesOf(catalogue: CompactCatalogue): ArrayBuffer[] {
  const { text, bounds, nameStart, byCode } = catalogue;
  return [...new Set([text.buffer, bounds.buffer, nameStart.buffer, byCode.keyStart.buffer, byCode.positions.buffer, byCode.table.buffer])].filter(
    (buffer): buffer is ArrayBuffer => buffer instanceof ArrayBuffer,
  );
}

export function productCountOf(catalogue: CompactCatalogue): number {
  return catalogue.nameStart.length - 1;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const PRODUCTS_KEY = new TextEncoder().encode('"products"');

function isWhitespace(byte: number): boolean {
  return byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;
}

function isProductsKey(text: Uint8Array, start: number, end: number): boolean {
  if (end - start === PRODUCTS_KEY.length) return PRODUCTS_KEY.every((byte, at) => text[start + at] === byte);
  // A key written with escapes reads as the same name.
  if (!text.subarray(start, end).includes(BACKSLASH)) return false;
  return JSON.parse(new TextDecoder().decode(text.subarray(start, end))) === 'products';
}

interface TopArray {
  keyStart: number;
  keyEnd: number;
  bounds: number[];
}

/**
 * Walks a JSON text's bytes a piece at a time, as they arrive, noting where
 * the elements of each top-level array lie; `finish` then answers those of
 * the last "products" array (JSON.parse keeps the last of repeated keys).
 * The text is one already known to parse, or one that will be refused when
 * it is parsed. Structural bytes are ASCII and never occur inside a UTF-8
 * sequence, so the bytes are walked as they are.
 */
export function createBoundsWalker(): { feed(piece: Uint8Array): void; finish(text: Uint8Array): Int32Array } {
  const arrays: TopArray[] = [];
  let offset = 0;
  let inString = false;
  let escaped = false;
  let depth = 0;
  let keyStart = -1;
  let keyEnd = -1;
  let valueKey: { start: number; end: number } | undefined;
  let current: TopArray | undefined;
  let elementStart = 0;
  let sawValue = false;

  const feed = (piece: Uint8Array): void => {
    const length = piece.length;
    for (let at = 0; at < length; at += 1) {
      const byte = piece[at];
      if (inString) {
        if (escaped) escaped = false;
        else if (byte === BACKSLASH) escaped = true;
        else if (byte === QUOTE) {
          inString = false;
          if (depth === 1) keyEnd = offset + at + 1;
        }
        continue;
      }
      if (isWhitespace(byte)) continue;
      if (byte === QUOTE) {
        inString = true;
        if (depth === 1) keyStart = offset + at;
        sawValue = true;
      } else if (byte === OPEN_OBJECT || byte === OPEN_ARRAY) {
        sawValue = true;
        depth += 1;
        if (depth === 2 && byte === OPEN_ARRAY && valueKey !== undefined) {
          current = { keyStart: valueKey.start, keyEnd: valueKey.end, bounds: [] };
          elementStart = offset + at + 1;
          sawValue = false;
        }
      } else if (byte === CLOSE_OBJECT || byte === CLOSE_ARRAY) {
        if (depth === 2 && current !== undefined) {
          if (sawValue) current.bounds.push(elementStart, offset + at);
          arrays.push(current);
          current = undefined;
        }
        depth -= 1;
      } else if (byte === COLON && depth === 1) {
        valueKey = { start: keyStart, end: keyEnd };
      } else if (byte === COMMA && depth === 1) {
        valueKey = undefined;
      } else if (byte === COMMA && depth === 2 && current !== undefined) {
        current.bounds.push(elementStart, offset + at);
        elementStart = offset + at + 1;
        sawValue = false;
      } else {
        sawValue = true;
      }
    }
    offset += length;
  };

  const finish = (text: Uint8Array): Int32Array => {
    for (let index = arrays.length - 1; index >= 0; index -= 1) {
      const { keyStart: start, keyEnd: end, bounds } = arrays[index];
      if (start >= 0 && isProductsKey(text, start, end)) return Int32Array.from(bounds);
    }
    return new Int32Array(0);
  };

  return { feed, finish };
}

/** Where the elements of the top-level "products" array lie in a whole JSON text. */
export function productBounds(text: Uint8Array): Int32Array {
  const walker = createBoundsWalker();
  walker.feed(text);
  return walker.finish(text);
}

/**
 * The compact catalogue of a snapshot read (parsed and checked) from `text`,
 * with its products' bounds when they were walked already. Fails when the text's products do not line up with the parsed ones, which
 * only a text other than the one parsed could cause.
 */
export function compactCatalogueOf(text: Uint8Array<ArrayBuffer>, snapshot: SyncSnapshot, walked?: Int32Array): CompactCatalogue {
  const products: readonly Product[] = Array.isArray(snapshot.products) ? snapshot.products : [];
  const bounds = products.length === 0 ? new Int32Array(0) : (walked ?? productBounds(text));
  if (bounds.length !== products.length * 2) throw new Error('the snapshot text does not hold the products it was read with');
  const names = new Array<string>(products.length);
  const nameStart = new Int32Array(products.length + 1);
  const keys: string[] = [];
  const positions: number[] = [];
  for (let index = 0; index < products.length; index += 1) {
    names[index] = lowerNameOf(products[index]);
    nameStart[index + 1] = nameStart[index] + names[index].length + NAME_END.length;
    addProductCodes(keys, positions, products[index], index);
  }
  return {
    text,
    bounds,
    names: names.length === 0 ? '' : names.join(NAME_END) + NAME_END,
    nameStart,
    byCode: buildCodeIndex(keys, positions),
  };
}

const decoder = new TextDecoder();

/** The product at a catalogue position, parsed from its text. */
export function productAt(catalogue: CompactCatalogue, position: number): Product {
  const { text, bounds } = catalogue;
  return JSON.parse(decoder.decode(text.subarray(bounds[2 * position], bounds[2 * position + 1]))) as Product;
}

/** The product holding names[at]: the last p with nameStart[p] <= at, searched from p = low. */
function productOfName(nameStart: Int32Array, at: number, low: number): number {
  let high = nameStart.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >>> 1;
    if (nameStart[middle] <= at) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** The positions whose lower-cased name holds the fragment, in catalogue order. */
export function namePositions(catalogue: CompactCatalogue, fragment: string): Int32Array {
  const { names, nameStart } = catalogue;
  const count = productCountOf(catalogue);
  if (fragment === '') return Int32Array.from({ length: count }, (_, index) => index);
  const hits: number[] = [];
  let position = 0;
  for (let from = 0; position < count; ) {
    const at = names.indexOf(fragment, from);
    if (at < 0) break;
    position = productOfName(nameStart, at, position);
    // A match that runs past its name's end is no match of that name; any later one in it would run past too.
    if (at + fragment.length < nameStart[position + 1]) hits.push(position);
    position += 1;
    from = nameStart[position];
  }
  return Int32Array.from(hits);
}

/** The exact code match (a scan): the first product carrying the code, with the variant carrying it. */
export function findCompactByCode(catalogue: CompactCatalogue, code: string): CatalogueMatch | undefined {
  const key = codeKey(code);
  const first = key === '' ? undefined : lookUpCode(catalogue.byCode, key)[0];
  if (first === undefined) return undefined;
  const product = productAt(catalogue, first);
  return { product, variant: variantWithCode(product, key) };
}

/**
 * The counter's offline search: the product carrying the cleaned code when
 * one does (no name walk then), else the positions of every product whose
 * name holds the text (no product carries the code then).
 */
export function searchCompact(catalogue: CompactCatalogue, trimmedText: string, code: string): { exact: CatalogueMatch | undefined; hits: Int32Array } {
  const exact = code === '' ? undefined : findCompactByCode(catalogue, code);
  if (exact !== undefined) return { exact, hits: new Int32Array(0) };
  return { exact: undefined, hits: namePositions(catalogue, trimmedText.toLowerCase()) };
}
