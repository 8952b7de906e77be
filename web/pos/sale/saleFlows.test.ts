// @vitest-environment node
// The sale flows on the counter's own store and context, against the fake ERP
// over HTTP and without a DOM: the guards that keep adds and line changes in
// order, the scan queue, and what the flows leave on the screen.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CentralApiClient, requireRecord } from '../../api/centralApiClient';
import type { CashSession, Product } from '../../api/records';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID } from '../../test/fake-erp/seed.mjs';
import { DEVICE } from '../finalize/testing/finalizeFixture';
import { counterFixture, type CounterFixture } from '../workspace/testing/counterFixture';
import { answerPrompt, perform } from '../workspace/counterContext';
import { freshSale } from '../workspace/counterChanges';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE } from '../offline/offlineCatalogue';
import {
  addChosenHit,
  addProduct,
  changeItemQuantity,
  lineChangesAllowed,
  OPEN_CASH_FIRST_MESSAGE,
  scanCode,
  scanHeldBackMessage,
  searchProducts,
} from './saleFlows';
import { createScanQueue } from './scanQueue';
import { EMPTY_RESULT_LIST, listOfProducts, type ResultList } from '../offline/resultList';

const COFFEE_BARCODE = '7890000000017';

let erp: FakeErp;
let api: CentralApiClient;
let cashSession: CashSession;

beforeEach(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, DEVICE);
  await api.login(OPERATOR.email, OPERATOR.password);
  cashSession = requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' }));
});
afterEach(async () => {
  await erp.close();
});

function counter(options: Parameters<typeof counterFixture>[1] = {}): CounterFixture {
  return counterFixture(api, { cashSession, ...options });
}

async function product(text: string): Promise<Product> {
  const [found] = await api.searchPosProducts(text, 'unit-1');
  return found;
}

const lineNames = (fixture: CounterFixture) => (fixture.counter.get().sale?.items ?? []).map((item) => item.productName ?? item.productId);
const addBodies = () => erp.requests.filter((request) => request.method === 'POST' && /\/pos\/sales\/[^/]+\/items$/.test(request.pathname)).map((request) => request.json);

/** Resolves once the condition holds, looking again after each turn of the event loop. */
async function waitUntil(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}

/** A promise and its release, for holding one answer of the fake ERP back. */
function gate() {
  let open = () => undefined as void;
  const held = new Promise<void>((resolve) => {
    open = resolve;
  });
  return { held, open };
}

describe('adding', () => {
  it('creates the sale, then the line, and leaves the sale, an empty list and search, and the notice', async () => {
    const fixture = counter();
    fixture.counter.apply({ searchText: 'CAF500', productResults: listOfProducts([await product('Pão')]) });
    await perform(fixture.context, searchProducts, 'CAF500');
    const state = fixture.counter.get();
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(1);
    expect(state.sale?.items).toHaveLength(1);
    expect([state.searchText, state.productResults]).toEqual(['', EMPTY_RESULT_LIST]);
    expect(fixture.notices).toEqual(['Café torrado 500 g incluído.']);
    expect(state.busy).toBe(false);
  });

  it('adds nothing without an open cash session, and says why', async () => {
    const fixture = counter({ cashSession: undefined });
    await perform(fixture.context, addProduct, await product('CAF500'), undefined);
    expect(fixture.errors).toEqual([OPEN_CASH_FIRST_MESSAGE]);
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('adds nothing when the cash session closed while the price prompt was open, and says why', async () => {
    const fixture = counter();
    const priced = { ...(await product('CAF500')), allowPosPriceOverride: true };
    const added = perform(fixture.context, addProduct, priced, undefined);
    await waitUntil(() => fixture.counter.get().prompt !== undefined);
    fixture.counter.apply({ cashSession: undefined });
    answerPrompt(fixture.context, '2.50');
    await added;
    expect(fixture.errors).toEqual([OPEN_CASH_FIRST_MESSAGE]);
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('drops a second add pressed while the first is on its way, and holds every add back while a prompt is open', async () => {
    const fixture = counter();
    const coffee = await product('CAF500');
    const release = gate();
    erp.script('POST', '/pos/sales', { heldUntil: release.held, passThrough: true });
    const first = addProduct(fixture.context, coffee, undefined);
    expect(await addProduct(fixture.context, coffee, undefined)).toEqual({});
    release.open();
    expect(await first).toEqual({});
    expect(fixture.counter.get().sale?.items).toHaveLength(1);

    const asked = fixture.context.askPrompt({ title: 'Suspender venda', label: 'Motivo', required: false });
    expect(await addProduct(fixture.context, coffee, undefined)).toEqual({});
    await scanCode(fixture.context, 'CAF500');
    expect(fixture.errors).toContain(scanHeldBackMessage('CAF500'));
    answerPrompt(fixture.context, null);
    expect(await asked).toBeNull();
    expect(fixture.counter.get().sale?.items).toHaveLength(1);
  });
});

describe('the result list', () => {
  /** The hits as a list whose products come only when the test lets them. */
  function heldList(products: Product[]) {
    const release = gate();
    const shown = listOfProducts(products);
    const list: ResultList = { ...shown, product: async (index) => (await release.held, shown.product(index)) };
    return { list, release };
  }

  it('adds the chosen hit, asked of the list by its place, with the variant chosen, and empties the list', async () => {
    const fixture = counter();
    const coffee = await product('CAF500');
    const bread = await product('PQ001');
    const sized = { ...coffee, variants: [{ id: 'variant-g', sku: 'CAF500G', name: 'Grande', unitId: 'unit-un' }] } as Product;
    const list = listOfProducts([bread, sized]);
    fixture.counter.apply({ productResults: list, searchText: 'caf' });
    await perform(fixture.context, addChosenHit, list, 1, 'variant-g');
    expect(addBodies()).toEqual([expect.objectContaining({ productId: coffee.id, variantId: 'variant-g' })]);
    expect(fixture.counter.get().productResults).toBe(EMPTY_RESULT_LIST);
    expect(fixture.counter.get().searchText).toBe('');
  });

  it.each([
    ['a search began', (fixture: CounterFixture) => searchProducts(fixture.context, 'queijo')],
    ['a new list is shown', (fixture: CounterFixture) => fixture.counter.apply({ productResults: listOfProducts([]) })],
    ['the sale was started anew', (fixture: CounterFixture) => fixture.counter.apply(freshSale())],
  ])('adds nothing when %s while the product was on its way', async (_case, meanwhile: (fixture: CounterFixture) => unknown) => {
    const fixture = counter();
    const { list, release } = heldList([await product('CAF500')]);
    fixture.counter.apply({ productResults: list });
    const chosen = addChosenHit(fixture.context, list, 0, undefined);
    const during = meanwhile(fixture);
    release.open();
    expect(await chosen).toEqual({});
    await during;
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
    expect(fixture.errors).toEqual([]);
  });

  it('shows why the list could not give the product, unless that list is gone already', async () => {
    const fixture = counter();
    const failing: ResultList = { ...listOfProducts([await product('CAF500')]), product: () => Promise.reject(new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE)) };
    fixture.counter.apply({ productResults: failing });
    await perform(fixture.context, addChosenHit, failing, 0, undefined);
    const stale = perform(fixture.context, addChosenHit, failing, 0, undefined);
    fixture.counter.apply({ productResults: EMPTY_RESULT_LIST });
    await stale;
    expect(fixture.errors).toEqual([STORED_SNAPSHOT_UNREADABLE_MESSAGE]);
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('shows the message of an offline search that fails, and leaves the list and the sale as they were', async () => {
    const unreadable = { catalogueOf: () => ({ lookUp: () => Promise.reject(new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE)) }) };
    const fixture = counter({ online: false, catalogue: unreadable });
    const sale = requireRecord(await api.createSale({ id: 's', terminalId: TERMINAL_ID, cashSessionId: cashSession.id, idempotencyKey: 'k2' }));
    const list = listOfProducts([await product('CAF500')]);
    fixture.counter.apply({ productResults: list, sale, searchText: 'pão' });
    await perform(fixture.context, searchProducts, 'pão');
    expect(fixture.errors).toEqual([STORED_SNAPSHOT_UNREADABLE_MESSAGE]);
    const state = fixture.counter.get();
    expect([state.productResults, state.sale, state.searchText, state.busy]).toEqual([list, sale, 'pão', false]);
  });
});

describe('scanning', () => {
  it('takes every code read while an earlier add is on its way, in the order read, on one sale', async () => {
    // The second product is sold at the counter's price: its prompt is answered at once.
    const fixture = counter({ prompt: '2.50' });
    const release = gate();
    erp.script('POST', '/pos/sales', { heldUntil: release.held, passThrough: true });
    const queue = createScanQueue((code) => scanCode(fixture.context, code));
    queue.push(COFFEE_BARCODE);
    queue.push('PQ001');
    queue.push('caf500');
    const waiting = queue.waiting;
    release.open();
    await queue.idle();
    expect(waiting).toBe(2);
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(1);
    expect(addBodies().map((body) => (body as { productId: string }).productId)).toEqual(['product-1', 'product-2', 'product-1']);
    expect(fixture.counter.get().sale?.items).toHaveLength(3);
    expect(fixture.errors).toEqual([]);
  });

  it.each([
    ['a product code is added after it', 'PQ001', ['product-1', 'product-2'], 0],
    ['a name shows its hits after it, not emptied by it', 'queijo', ['product-1'], 1],
  ])('waits for an add the cashier started: %s', async (_case, code, added, hits) => {
    const fixture = counter({ prompt: '2.50' });
    const release = gate();
    erp.script('POST', '/pos/sales', { heldUntil: release.held, passThrough: true });
    const chosen = addProduct(fixture.context, await product('CAF500'), undefined);
    const scanned = scanCode(fixture.context, code);
    release.open();
    await Promise.all([chosen, scanned]);
    expect(addBodies().map((body) => (body as { productId: string }).productId)).toEqual(added);
    expect(fixture.counter.get().productResults.count).toBe(hits);
    expect(fixture.errors).toEqual([]);
  });

  it('keeps going after a code the ERP refused', async () => {
    const fixture = counter();
    erp.script('GET', '/pos/products/search', { status: 500, body: { message: 'Busca indisponível' } });
    const queue = createScanQueue((code) => scanCode(fixture.context, code));
    queue.push(COFFEE_BARCODE);
    queue.push('CAF500');
    await queue.idle();
    expect(fixture.errors).toEqual(['Busca indisponível']);
    expect(lineNames(fixture)).toHaveLength(1);
  });
});

describe('changing lines', () => {
  it('takes one quantity change of a sale at a time', async () => {
    const fixture = counter();
    await searchProducts(fixture.context, 'CAF500');
    const sale = fixture.counter.get().sale!;
    const line = sale.items[0];
    const release = gate();
    erp.script('PATCH', `/pos/sales/${sale.id}/items/${line.id}`, { heldUntil: release.held, passThrough: true });
    const first = perform(fixture.context, changeItemQuantity, line.id, 2);
    expect(lineChangesAllowed(fixture.context, fixture.counter.get().sale)).toBe(false);
    await perform(fixture.context, changeItemQuantity, line.id, 3);
    release.open();
    await first;
    expect(erp.requestsTo('PATCH', `/pos/sales/${sale.id}/items/${line.id}`)).toHaveLength(1);
    expect(Number(fixture.counter.get().sale?.items[0].quantity)).toBe(2);
    expect(lineChangesAllowed(fixture.context, fixture.counter.get().sale)).toBe(true);
  });

  it('sends an add only once the quantity change before it has answered, so the late answer cannot replace the newer sale', async () => {
    const fixture = counter();
    await searchProducts(fixture.context, 'CAF500');
    const sale = fixture.counter.get().sale!;
    const line = sale.items[0];
    // The ERP takes the change at once, but its answer (the sale with one line) is slow to come back.
    const release = gate();
    erp.script('PATCH', `/pos/sales/${sale.id}/items/${line.id}`, () => {
      const held = erp.state.sales.find((entry) => entry.id === sale.id)!;
      held.items[0].quantity = '2';
      return { body: structuredClone(held), heldUntil: release.held };
    });
    const adds = vi.spyOn(api, 'addSaleItem');
    const change = perform(fixture.context, changeItemQuantity, line.id, 2);
    const add = searchProducts(fixture.context, 'PQ001');
    await waitUntil(() => fixture.counter.get().prompt !== undefined);
    answerPrompt(fixture.context, '2.50');
    await new Promise((resolve) => setImmediate(resolve));
    expect(adds).not.toHaveBeenCalled();
    release.open();
    await Promise.all([change, add]);
    expect(adds).toHaveBeenCalledTimes(1);
    const items = fixture.counter.get().sale?.items ?? [];
    expect(items.map((item) => [item.productId, Number(item.quantity)])).toEqual([
      ['product-1', 2],
      ['product-2', 1],
    ]);
  });

  it('changes a local sale on the screen only, whatever the connection', async () => {
    const fixture = counter({ online: false, snapshot: undefined });
    fixture.shell.apply({ online: true });
    const local = { ...requireRecord(await api.createSale({ id: 'x', terminalId: TERMINAL_ID, cashSessionId: cashSession.id, idempotencyKey: 'k3' })), number: 'OFF-ABC' };
    fixture.counter.apply({ sale: { ...local, items: [{ ...requireRecord(await api.addSaleItem('x', { productId: 'product-1', unitId: 'unit-un', quantity: 1 })).items[0] }] } });
    const requests = erp.requests.length;
    const lineId = fixture.counter.get().sale!.items[0].id;
    await perform(fixture.context, changeItemQuantity, lineId, undefined);
    expect(fixture.counter.get().sale?.items).toHaveLength(0);
    expect(erp.requests.length).toBe(requests);
  });
});
