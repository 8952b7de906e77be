// The compact catalogue against the counter's search rules written plainly
// over the parsed products: the same searches over texts written to trip a
// byte walk (escaped quotes and brackets inside strings, a nested
// "products", a repeated or escaped key, multi-byte text, white space) and
// over names whose fragments run across two names.

import { describe, expect, it } from 'vitest';
import type { Product } from '../../api/records';
import { sanitizeScannedCode } from '../../devices';
import { productAt, searchCompact, type CompactCatalogue } from './compactCatalogue';
import type { CatalogueMatch } from './offlineCatalogue';
import { createSnapshotStream, readSnapshotBytes } from './snapshotStream';

const readCompact = (bytes: Uint8Array, origin: 'answer' | 'stored', skipByteOrderMark = false) =>
  readSnapshotBytes(bytes, origin, { skipByteOrderMark });

/** Every product as read back from its place in the text. */
const productsOf = (catalogue: CompactCatalogue) => Array.from({ length: catalogue.nameStart.length - 1 }, (_, position) => productAt(catalogue, position));

/** A product's codes: its sku and barcodes, and its variants'. */
const codesOf = (entry: Product): unknown[] => [
  entry.sku,
  ...(entry.barcodes ?? []).map((barcode) => barcode.code),
  ...(entry.variants ?? []).flatMap((variant) => [variant.sku, ...(variant.barcodes ?? []).map((barcode) => barcode.code)]),
];

// The rules as the counter states them, written here on their own so the
// oracle shares no code with what it checks: two codes are one when equal
// once cleaned and upper-cased by the pt-BR rules; names compare lower-cased.
const keyOf = (code: string) => sanitizeScannedCode(code).toLocaleUpperCase('pt-BR');
const carries = (carried: unknown, key: string) => typeof carried === 'string' && keyOf(carried) === key;
const searchedName = (entry: Product) => (typeof entry.name === 'string' ? entry.name.toLowerCase() : '');
const variantCarrying = (entry: Product, key: string) =>
  (entry.variants ?? []).find((variant) => carries(variant.sku, key) || (variant.barcodes ?? []).some((barcode) => carries(barcode.code, key)));

/**
 * The counter's offline search over parsed products: the first product, in
 * catalogue order, carrying the code's key, with the variant carrying it;
 * else every product whose lower-cased name holds the text.
 */
function expectedLookUp(all: Product[], text: string, code: string): { exact: CatalogueMatch | undefined; list: Product[] } {
  const key = code === '' ? '' : keyOf(code);
  const carrier = key === '' ? undefined : all.find((entry) => codesOf(entry).some((carried) => carries(carried, key)));
  if (carrier !== undefined) return { exact: { product: carrier, variant: variantCarrying(carrier, key) }, list: [] };
  const fragment = text.toLowerCase();
  return { exact: undefined, list: all.filter((entry) => searchedName(entry).includes(fragment)) };
}

const product = (id: string, name: unknown, extra: Partial<Product> = {}): Product =>
  ({ id, name, sku: `SKU-${id}`, barcodes: [{ code: `78900${id}` }], suggestedPrice: '1', baseUnitId: 'UN', ...extra }) as Product;

const products: Product[] = [
  product('1', 'Água "gelada" [500 ml] {x}', { barcodes: [{ code: 'ABC 123' }] }),
  product('2', 'Camisa'),
  product('3', 'Bola', { variants: [{ id: 'v1', name: 'Bola azul', sku: 'BOLA-AZ', barcodes: [{ code: '555' }] }] }),
  product('4', ''),
  product('5', 'İstanbul ÇAY \\ barra', { sku: '555' }),
  product('6', 'Camisa\u0000bola'),
  product('7', 'camisa bola'),
  product('8', 'Pão de açúcar 😀'),
];

const base = { terminalId: 't1', generatedAt: '2026-12-16T10:00:00.000Z', policy: { enabled: true } };

// Texts of one snapshot written in different ways; each must read as the same catalogue.
const TEXTS: [string, string][] = [
  ['compact', JSON.stringify({ ...base, products })],
  ['indented', JSON.stringify({ ...base, products }, null, 2)],
  ['products first, a nested products key after', JSON.stringify({ products, ...base, context: { products: [{ id: 'no' }], a: '"products":[' } })],
  ['a repeated key (the last one counts)', `{"products":[{"id":"gone","name":"Camisa velha"}],${JSON.stringify({ ...base, products }).slice(1)}`],
  ['an escaped key', JSON.stringify({ ...base, products }).replace('"products"', '"\\u0070roducts"')],
  ['white space around everything', ` {\n "products" :\r\n [ ${products.map((entry) => JSON.stringify(entry)).join(' ,\n\t ')} ] , "terminalId":"t1","generatedAt":"2026-12-16T10:00:00.000Z","policy":{"enabled":true}}\n`],
];

const SEARCHES = ['camisa', 'a', 'ab', 'ac', 'a\u0000c', '"gelada"', '[500', 'i̇stanbul', 'çay \\', 'açúcar 😀', '😀', 'bola', 'abc123', '555', 'bola-az', 'sku-2', 'nada', 'l"'];

describe('the compact catalogue', () => {
  it.each(TEXTS)('finds what the rules find in the parsed products, in the same order, in a text written %s', (_, text) => {
    const parsed = (JSON.parse(text) as { products: Product[] }).products;
    const { header, catalogue } = readCompact(new TextEncoder().encode(text), 'stored');
    expect(header.productCount).toBe(products.length);
    for (const search of SEARCHES) {
      const code = sanitizeScannedCode(search);
      const expected = expectedLookUp(parsed, search, code);
      const { exact, hits } = searchCompact(catalogue, search, code);
      expect({ search, exact, list: Array.from(hits, (position) => productAt(catalogue, position)) }).toEqual({ search, ...expected });
    }
    // Every product reads back whole from its place in the text.
    expect(productsOf(catalogue)).toEqual(parsed);
  });

  it.each(TEXTS)('reads a text written %s to the same catalogue whether it arrives whole or in pieces of any size', (_, text) => {
    const bytes = new TextEncoder().encode(text);
    const whole = readCompact(bytes, 'stored');
    for (const size of [1, 2, 3, 7, 64, 1000]) {
      const stream = createSnapshotStream('stored');
      for (let at = 0; at < bytes.length; at += size) stream.feed(bytes.subarray(at, at + size));
      expect(stream.finish()).toEqual(whole);
    }
  });

  it('finds a fragment holding the names\' separator only inside one name, never across two', () => {
    const { catalogue } = readCompact(new TextEncoder().encode(JSON.stringify({ ...base, products })), 'stored');
    // "camisa" and "bola" are joined with the separator too, but only the sixth product's own name holds it.
    expect(Array.from(searchCompact(catalogue, 'camisa\u0000bola', 'CAMISABOLA').hits)).toEqual([5]);
    expect(Array.from(searchCompact(catalogue, 'a', 'A').hits)).toEqual([0, 1, 2, 4, 5, 6, 7]);
  });

  it('reads an empty product list, and a text with a byte order mark left out where a body is read', () => {
    const empty = readCompact(new TextEncoder().encode(JSON.stringify({ ...base, products: [] })), 'answer');
    expect(empty.header.productCount).toBe(0);
    expect(searchCompact(empty.catalogue, 'a', 'A').hits.length).toBe(0);
    const marked = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(JSON.stringify({ ...base, products }))]);
    // In pieces too small to tell the mark at first.
    const stream = createSnapshotStream('stored', { skipByteOrderMark: true });
    for (let at = 0; at < marked.length; at += 2) stream.feed(marked.subarray(at, at + 2));
    const { catalogue } = stream.finish();
    expect(productAt(catalogue, 7).name).toBe('Pão de açúcar 😀');
    expect(new TextDecoder().decode(catalogue.text)).toBe(JSON.stringify({ ...base, products }));
  });

  it('keeps the elements of the top-level products array only, each at its own place', () => {
    const text = new TextEncoder().encode('{"a":{"products":[1,2]},"products":[ {"id":"]"} , {"id":"[3]"} ,{"id":"s\\"", "x": [{}]} ],"b":[4]}');
    const { catalogue } = readCompact(text, 'stored');
    const pieces = [];
    for (let at = 0; at < catalogue.bounds.length; at += 2) pieces.push(new TextDecoder().decode(text.subarray(catalogue.bounds[at], catalogue.bounds[at + 1])));
    expect(pieces).toEqual(['{"id":"]"}', '{"id":"[3]"}', '{"id":"s\\"", "x": [{}]}']);
  });
});
