// The offline catalogue as the worker keeps it: the snapshot's text once, as
// the UTF-8 it arrived in, with where each product's JSON lies in it, the
// lower-cased names joined in one string, and the code index. A product is
// parsed again only when it is added or its row is drawn, so 100 000
// products cost about their text, not a parsed object each (about 2.6 KB a
// product). Everything but two strings is a typed array, so it holds a few
// large objects rather than one per product. A search finds in catalogue order; codes compare by the keys of
// offlineCatalogue.ts.

import type { Product } from '../../api/records';
import { lookUpCode, type CodeIndex } from './codeIndex';
import { codeKey, variantWithCode, type CatalogueMatch } from './offlineCatalogue';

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

/** What ends each name in the joined names. */
export const NAME_END = '\u0000';

export function productCountOf(catalogue: CompactCatalogue): number {
  return catalogue.nameStart.length - 1;
}

const decoder = new TextDecoder();

/**
 * The product at a catalogue position, parsed from its text. Every product's
 * text passed the product's check when the snapshot was read into the
 * catalogue (a snapshot with one that fails is refused whole), so the one
 * cast here types what was checked then rather than checking it again on
 * every hit.
 */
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
function namePositions(catalogue: CompactCatalogue, fragment: string): Int32Array {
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
function findCompactByCode(catalogue: CompactCatalogue, code: string): CatalogueMatch | undefined {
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
