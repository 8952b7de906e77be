import { describe, expect, it } from 'vitest';
import type { Product } from '../../api/records';
import type { SyncSnapshot } from '../../api/syncRecords';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import {
  buildOfflineCatalogue,
  findByCode,
  lookUpOffline,
  readSnapshotCatalogue,
  searchOfflineCatalogue,
  STORED_SNAPSHOT_UNREADABLE_MESSAGE,
} from './offlineCatalogue';
import { sanitizeScannedCode } from '../../devices';
import { exactMatchIn } from '../sale/productMatch';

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
const snapshot = { products } as unknown as SyncSnapshot;
const catalogue = buildOfflineCatalogue(snapshot);

function search(text: string) {
  const trimmed = text.trim();
  return searchOfflineCatalogue(catalogue, trimmed, sanitizeScannedCode(trimmed));
}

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
  ])('the code %j is product %s, variant %s', (text, productId, variantId) => {
    const { exact } = search(text);
    expect(exact?.product.id).toBe(productId);
    expect(exact?.variant?.id).toBe(variantId);
    const scanned = findByCode(catalogue, sanitizeScannedCode(text.trim()));
    expect([scanned?.product.id, scanned?.variant?.id]).toEqual([productId, variantId]);
    const online = exactMatchIn(products, sanitizeScannedCode(text.trim()));
    expect([online?.product.id, online?.variant?.id]).toEqual([productId, variantId]);
  });

  it('lists products matched by name or code together, in catalogue order', () => {
    const found = search('789001');
    expect(found.list.map((product) => product.id)).toEqual(['p2', 'p4']);
  });

  it('finds nothing without a snapshot', () => {
    const empty = buildOfflineCatalogue(undefined);
    expect(searchOfflineCatalogue(empty, 'água', 'água')).toEqual({ list: [], exact: undefined });
    expect(findByCode(empty, 'ABC123')).toBeUndefined();
  });

  it('reads a snapshot text into its header (no products, their count) and its catalogue', () => {
    const { header, catalogue: built } = readSnapshotCatalogue(JSON.stringify({ ...snapshot, terminalId: 't' }));
    expect(header).toEqual({ terminalId: 't', productCount: 4 });
    expect(findByCode(built, 'abc123')?.product.id).toBe('p1');
  });

  it.each([
    ['no JSON', '{"products": ['],
    ['JSON that is no object', 'null'],
    ['products that are no list', '{"products": {"count": 2}}'],
    ['a product without an id', '{"products": [{"name": "Café", "sku": "CAF"}]}'],
  ])('refuses %s: as a malformed answer from the ERP, with its own text from the stored copy', (_case, text) => {
    expect(() => readSnapshotCatalogue(text, 'answer')).toThrow(INVALID_ANSWER_MESSAGE);
    expect(() => readSnapshotCatalogue(text, 'stored')).toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
  });

  it.each([
    ['a code is the exact match alone', 'abc 123', 'p1', []],
    ['a name is the list alone', 'camiseta', undefined, ['p2', 'p4']],
    ['a code nobody carries lists what its text finds', '500 ml', undefined, ['p1']],
  ])('the counter\'s look-up: %s', (_case, text, exactId, listed) => {
    const found = lookUpOffline(catalogue, text.trim(), sanitizeScannedCode(text.trim()));
    expect(found.exact?.product.id).toBe(exactId);
    expect(found.list.map((product) => product.id)).toEqual(listed);
  });
});
