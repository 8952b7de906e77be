// @vitest-environment node
// The page's side of the offline catalogue without workers (Node has none):
// the same keeper runs in the page, so these are the rules the shell relies
// on whatever the engine: the order of adoption, what a replaced or
// discarded catalogue answers, and the texts of a refused load.

import { describe, expect, it } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Product } from '../../api/records';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE } from './offlineCatalogue';
import { catalogueOf, createSnapshotCatalogue } from './snapshotCatalogue';

const product = (id: string, name: string, code: string): Product => ({
  id,
  name,
  sku: id.toUpperCase(),
  barcodes: [{ code }],
  suggestedPrice: '1.00',
  baseUnitId: 'UN',
});

function snapshotText(generatedAt: string, products: Product[]): string {
  return JSON.stringify({ terminalId: 'terminal-1', generatedAt, policy: { enabled: true }, products });
}

const OLD = snapshotText('2026-01-01T00:00:00.000Z', [product('p1', 'Café antigo', '111')]);
const NEW = snapshotText('2026-01-02T00:00:00.000Z', [product('p2', 'Café novo', '222'), product('p3', 'Chá', '333')]);

const names = (found: { list: Product[] }) => found.list.map((entry) => entry.name);

/** A text on its way, released by the test. */
function held(text: string | null) {
  let release = () => undefined as void;
  const promise = new Promise<string | null>((resolve) => {
    release = () => resolve(text);
  });
  return { promise, release };
}

describe('a snapshot catalogue', () => {
  it('answers the header without the products, with their count, and searches once adopted', async () => {
    const catalogue = createSnapshotCatalogue();
    const header = await catalogue.load(NEW, 'answer');
    expect(header).toEqual({ terminalId: 'terminal-1', generatedAt: '2026-01-02T00:00:00.000Z', policy: { enabled: true }, productCount: 2 });
    expect(catalogue.adopt(header!)).toBe(true);
    expect(names(await catalogueOf(header).lookUp('café', 'café'))).toEqual(['Café novo']);
    expect((await catalogueOf(header).lookUp('333', '333')).exact?.product.id).toBe('p3');
  });

  it('answers undefined for a null text, and finds nothing without a header', async () => {
    const catalogue = createSnapshotCatalogue();
    await expect(catalogue.load(null, 'stored')).resolves.toBeUndefined();
    await expect(catalogue.load(Promise.resolve(null), 'stored')).resolves.toBeUndefined();
    expect(await catalogueOf(undefined).lookUp('café', 'café')).toEqual({ exact: undefined, list: [] });
  });

  it.each([
    ['answer', INVALID_ANSWER_MESSAGE],
    ['stored', STORED_SNAPSHOT_UNREADABLE_MESSAGE],
  ] as const)('refuses a malformed %s text with its message', async (origin, message) => {
    const catalogue = createSnapshotCatalogue();
    await expect(catalogue.load('{"products": 7}', origin)).rejects.toThrow(message);
    await expect(catalogue.load('{"products": [', origin)).rejects.toThrow(message);
  });

  it('keeps the order of the calls: an older text that arrives late is refused once a newer one is in use', async () => {
    const catalogue = createSnapshotCatalogue();
    const stored = held(OLD);
    const late = catalogue.load(stored.promise, 'stored');
    const fresh = await catalogue.load(NEW, 'answer');
    expect(catalogue.adopt(fresh!)).toBe(true);
    stored.release();
    const old = await late;
    expect(catalogue.adopt(old!)).toBe(false);
    expect(names(await catalogueOf(fresh).lookUp('café', 'café'))).toEqual(['Café novo']);
    // Whoever still held the refused header would search the newer catalogue.
    expect(names(await catalogueOf(old).lookUp('café', 'café'))).toEqual(['Café novo']);
  });

  it('a header whose catalogue was replaced searches the one adopted after it', async () => {
    const catalogue = createSnapshotCatalogue();
    const first = await catalogue.load(OLD, 'stored');
    catalogue.adopt(first!);
    const waiting = catalogueOf(first).lookUp('café', 'café');
    const second = await catalogue.load(NEW, 'answer');
    // Until the new one is adopted, the old one answers.
    expect(names(await catalogueOf(first).lookUp('café', 'café'))).toEqual(['Café antigo']);
    catalogue.adopt(second!);
    expect(names(await waiting)).toEqual(['Café antigo']);
    expect(names(await catalogueOf(first).lookUp('café', 'café'))).toEqual(['Café novo']);
  });

  it('a discarded catalogue leaves the adopted one in use', async () => {
    const catalogue = createSnapshotCatalogue();
    const inUse = await catalogue.load(OLD, 'stored');
    catalogue.adopt(inUse!);
    const unsaved = await catalogue.load(NEW, 'answer');
    catalogue.discard(unsaved!);
    catalogue.discard(inUse!);
    expect(catalogue.adopt(unsaved!)).toBe(false);
    expect(names(await catalogueOf(inUse).lookUp('café', 'café'))).toEqual(['Café antigo']);
    expect(await catalogueOf(unsaved).lookUp('café', 'café')).toEqual({ exact: undefined, list: [] });
  });
});
