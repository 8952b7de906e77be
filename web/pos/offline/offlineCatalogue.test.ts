// The offline catalogue's rules as the worker's catalogue applies them: a
// snapshot text read into its header and compact catalogue (snapshotStream),
// and the counter's search over it (searchCompact), name fragments and codes
// alike, with the variant a code chooses.

import { describe, expect, it } from 'vitest';
import type { Product } from '../../api/records';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { sanitizeScannedCode } from '../../devices';
import { exactMatchIn } from '../sale/productMatch';
import { productAt, searchCompact, type CompactCatalogue } from './compactCatalogue';
import { codeKey, STORED_SNAPSHOT_UNREADABLE_MESSAGE, type SnapshotOrigin } from './offlineCatalogue';
import { readSnapshotBytes } from './snapshotStream';

const products: Product[] = [
  { id: 'p1', name: 'Água Mineral 500 ml', sku: 'AGU500', barcodes: [{ code: 'ABC123' }], suggestedPrice: '2', baseUnitId: 'UN' },
  {
    id: 'p2',
    name: 'Camiseta',
    sku: 'CAM',
    barcodes: [{ code: '789000' }],
    variants: [
      { id: 'v-p', name: 'Camiseta P', sku: 'CAM-P', barcodes: [{ code: '789001' }] },
      { id: 'v-m', name: 'Camiseta M', sku: 'CAM-M', barcodes: [{ code: '789002' }] },
    ],
    suggestedPrice: '30',
    baseUnitId: 'UN',
  },
  { id: 'p3', name: 'ÍNDIO Açaí', sku: 'IND', barcodes: [], suggestedPrice: '9', baseUnitId: 'UN' },
  { id: 'p4', name: 'Camiseta brinde', sku: '789001', barcodes: [], suggestedPrice: '0', baseUnitId: 'UN' },
];
const read = (text: string, origin: SnapshotOrigin = 'stored') => readSnapshotBytes(new TextEncoder().encode(text), origin);
const { catalogue } = read(JSON.stringify({ products }));

/** The counter's search of a text as typed: the exact code match, else the products whose names hold it. */
function search(text: string, within: CompactCatalogue = catalogue) {
  const trimmed = text.trim();
  const { exact, hits } = searchCompact(within, trimmed, sanitizeScannedCode(trimmed));
  return { exact, list: Array.from(hits, (position) => productAt(within, position)) };
}

describe('code keys', () => {
  it.each([
    ['abc-1', '  ABC-1  ', true],
    ['ção', 'ÇÃO', true],
    ['7891\u200b', '7891', true],
    ['7891', '7892', false],
    ['ABC-1', 'ABC1', false],
  ])('%j against %j: the same key %s', (left, right, same) => {
    expect(codeKey(left) === codeKey(right)).toBe(same);
  });
});

describe('offline search', () => {
  it.each([
    ['água', ['p1']],
    ['ÁGUA', ['p1']],
    ['índio', ['p3']],
    ['açaí', ['p3']],
    ['camiseta', ['p2', 'p4']],
    ['500 ml', ['p1']],
    ['nada disso', []],
  ])('the name fragment %j finds %j', (text, ids) => {
    expect(search(text).list.map((product) => product.id)).toEqual(ids);
    expect(search(text).exact).toBeUndefined();
  });

  it.each([
    ['abc 123', 'p1', undefined],
    ['abc123', 'p1', undefined],
    ['\u200bAbC123\t', 'p1', undefined],
    ['agu500', 'p1', undefined],
    ['789000', 'p2', undefined],
    ['CAM', 'p2', undefined],
    ['cam-m', 'p2', 'v-m'],
    ['789002', 'p2', 'v-m'],
    // A variant's barcode that is also another product's sku: the first product in catalogue order wins.
    ['789001', 'p2', 'v-p'],
  ])('the code %j is product %s, variant %s, alone', (text, productId, variantId) => {
    const { exact, list } = search(text);
    expect([exact?.product.id, exact?.variant?.id]).toEqual([productId, variantId]);
    expect(list).toEqual([]);
    const online = exactMatchIn(products, sanitizeScannedCode(text.trim()));
    expect([online?.product.id, online?.variant?.id]).toEqual([productId, variantId]);
  });

  it('lists what its text finds when no product carries the code', () => {
    const found = search('500 ml');
    expect(found.exact).toBeUndefined();
    expect(found.list.map((product) => product.id)).toEqual(['p1']);
  });

  it('finds nothing in a snapshot without products', () => {
    const empty = read(JSON.stringify({ products: [] })).catalogue;
    expect(search('água', empty)).toEqual({ exact: undefined, list: [] });
    expect(search('ABC123', empty)).toEqual({ exact: undefined, list: [] });
  });

  it('reads a snapshot text into its header (no products, their count) and its catalogue', () => {
    const { header, catalogue: built } = read(JSON.stringify({ products, terminalId: 't' }));
    expect(header).toEqual({ terminalId: 't', productCount: 4 });
    expect(search('abc123', built).exact?.product.id).toBe('p1');
  });

  it.each([
    ['no JSON', '{"products": ['],
    ['JSON that is no object', 'null'],
    ['products that are no list', '{"products": {"count": 2}}'],
    ['a product without an id', '{"products": [{"name": "Café", "sku": "CAF"}]}'],
  ])('refuses %s: as a malformed answer from the ERP, with its own text from the stored copy', (_case, text) => {
    expect(() => read(text, 'answer')).toThrow(INVALID_ANSWER_MESSAGE);
    expect(() => read(text, 'stored')).toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
  });
});
