// @vitest-environment node
// The status flows over the counter's own store and context: the branches the screen tests
// do not reach (a Payer attempt kept after a cancellation, empty answers, the
// resume of a sale another terminal finished meanwhile).

import { describe, expect, it, vi } from 'vitest';
import type { CentralApiClient } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import { perform } from '../workspace/counterContext';
import { counterFixture } from '../workspace/testing/counterFixture';
import { DETAIL_NEEDS_CONNECTION_MESSAGE, resumeOpenSale } from '../workspace/resumeSale';
import {
  cancelCurrentSale,
  LOCAL_SALE_DROPPED_NOTICE,
  recoverSuspendedSale,
  SALE_CANCELLED_NOTICE,
  SALE_CANCELLED_PAYER_NOTICE,
  suspendCurrentSale,
} from './saleStatusFlows';

const sale = (fields: Partial<Sale> = {}): Sale => ({
  id: 'sale-1',
  number: '1001',
  status: 'DRAFT',
  originalSubtotal: '10',
  promotionDiscount: '0',
  manualDiscount: '0',
  total: '10',
  changeAmount: '0',
  createdAt: '2026-03-01T10:00:00.000Z',
  sellers: [],
  items: [],
  discounts: [],
  payments: [],
  ...fields,
});

/** The six calls of a reload, answering empty lists. */
const reloadCalls = () => ({
  posContext: vi.fn(() => Promise.resolve({ salesChannels: [], warehouses: [] })),
  currentCash: vi.fn(() => Promise.resolve(null)),
  cashHistory: vi.fn(() => Promise.resolve([])),
  posCustomers: vi.fn(() => Promise.resolve([])),
  posSellers: vi.fn(() => Promise.resolve([])),
  sales: vi.fn(() => Promise.resolve([])),
});

function context(api: Partial<CentralApiClient>, options: { online?: boolean; sale?: Sale; prompt?: string | null } = {}) {
  const reload = reloadCalls();
  const fixture = counterFixture({ ...reload, ...api }, { online: options.online, sale: options.sale ?? sale(), prompt: options.prompt === undefined ? 'motivo' : options.prompt });
  return {
    flow: fixture.context,
    notices: fixture.notices,
    errors: fixture.errors,
    current: () => fixture.counter.get().sale,
    reloaded: () => reload.posContext.mock.calls.length > 0,
  };
}

describe('cancelCurrentSale', () => {
  it.each([
    ['the cancelled sale', { saleId: 'sale-1' }, SALE_CANCELLED_PAYER_NOTICE],
    ['another sale', { saleId: 'sale-9' }, SALE_CANCELLED_NOTICE],
    ['no sale', null, SALE_CANCELLED_NOTICE],
  ])('with a pending Payer attempt of %s gives its notice', async (_name, attempt, notice) => {
    const api = { cancelSale: vi.fn(() => Promise.resolve(sale({ status: 'CANCELLED' }))) };
    const { flow, notices, current, reloaded } = context(api);
    await perform(flow, cancelCurrentSale, { loadPayerAttempt: () => Promise.resolve(attempt) });
    expect(api.cancelSale).toHaveBeenCalledWith('sale-1', 'motivo');
    expect(current()).toBeUndefined();
    expect(notices).toEqual([notice]);
    expect(reloaded()).toBe(true);
  });

  it('gives the plain notice when the attempt cannot be read', async () => {
    const api = { cancelSale: vi.fn(() => Promise.resolve(sale({ status: 'CANCELLED' }))) };
    const { flow, notices } = context(api);
    await perform(flow, cancelCurrentSale, { loadPayerAttempt: () => Promise.reject(new Error('Payer fora do ar')) });
    expect(notices).toEqual([SALE_CANCELLED_NOTICE]);
    // The notice shows only on an empty error bar: the cancellation is what the cashier is told.
    expect(flow.counter.get().errorText).toBe('');
  });

  it.each([[null], ['']])('does nothing when the reason prompt gives %j', async (prompt) => {
    const api = { cancelSale: vi.fn() };
    const { flow, current } = context(api, { prompt });
    await perform(flow, cancelCurrentSale);
    expect(api.cancelSale).not.toHaveBeenCalled();
    expect(current()?.id).toBe('sale-1');
  });

  it('keeps the sale on the screen when the ERP refuses', async () => {
    const api = { cancelSale: vi.fn(() => Promise.reject(new Error('Venda já finalizada'))) };
    const { flow, errors, current } = context(api);
    await perform(flow, cancelCurrentSale);
    expect(errors).toEqual(['Venda já finalizada']);
    expect(current()?.id).toBe('sale-1');
  });

  it('drops a local sale without a prompt or an ERP call, even online', async () => {
    const api = { cancelSale: vi.fn() };
    const { flow, notices, current } = context(api, { sale: sale({ number: 'OFF-MJX1AB2C' }), prompt: null });
    await perform(flow, cancelCurrentSale);
    expect(api.cancelSale).not.toHaveBeenCalled();
    expect(current()).toBeUndefined();
    expect(notices).toEqual([LOCAL_SALE_DROPPED_NOTICE]);
  });
});

describe('suspension, recovery and resume', () => {
  it('leaves the sale on the screen, without a word, when the suspension answers nothing', async () => {
    const api = { suspendSale: vi.fn(() => Promise.resolve(null)) };
    const { flow, errors, current } = context(api, { prompt: '' });
    await perform(flow, suspendCurrentSale);
    expect(api.suspendSale).toHaveBeenCalledWith('sale-1', undefined);
    expect(current()?.id).toBe('sale-1');
    expect(errors).toEqual([]);
  });

  it('refuses recovery offline and replaces the screen sale online, on the sale view', async () => {
    const api = { recoverSale: vi.fn(() => Promise.resolve(sale({ id: 'sale-7' }))) };
    const offline = context(api, { online: false });
    expect(await recoverSuspendedSale(offline.flow, 'sale-7')).toEqual({ error: 'Recuperação de vendas exige conexão.' });
    expect(api.recoverSale).not.toHaveBeenCalled();
    const online = context(api);
    online.flow.counter.apply({ view: 'HISTORY' });
    await perform(online.flow, recoverSuspendedSale, 'sale-7');
    expect(online.flow.counter.get()).toMatchObject({ view: 'SALE', sale: { id: 'sale-7' } });
  });

  it.each([
    ['DRAFT', 'resumed'],
    ['PRE_SALE', 'resumed'],
    ['FINALIZED', 'detail'],
    ['CANCELLED', 'detail'],
  ])('resumes a sale read as %s as %s', async (status, outcome) => {
    const api = { sale: vi.fn(() => Promise.resolve(sale({ id: 'sale-5', status }))) };
    const { flow, current } = context(api);
    flow.counter.apply({ view: 'HISTORY' });
    await perform(flow, resumeOpenSale, 'sale-5');
    expect(current()?.id).toBe(outcome === 'resumed' ? 'sale-5' : 'sale-1');
    const { view, historyDetail } = flow.counter.get();
    expect({ view, summary: historyDetail?.id }).toEqual(outcome === 'resumed' ? { view: 'SALE', summary: undefined } : { view: 'HISTORY', summary: 'sale-5' });
  });

  it('a resume offline asks nothing and says it needs the connection', async () => {
    const api = { sale: vi.fn(() => Promise.resolve(sale())) };
    const { flow, errors } = context(api, { online: false });
    await perform(flow, resumeOpenSale, 'sale-5');
    expect(api.sale).not.toHaveBeenCalled();
    expect(errors).toEqual([DETAIL_NEEDS_CONNECTION_MESSAGE]);
  });
});
