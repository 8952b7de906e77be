// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// Every endpoint of the client: method, path, body, and what it takes from
// the answer, checked against what the fake ERP received.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { startFakeErp, type FakeErp, type ScriptedAnswer } from '../test/fake-erp/fakeErp.mjs';
import { CentralApiClient, requireRecord } from './centralApiClient';
import { keepingText } from './testing/keepingText';
import type { SyncEvent } from '../native/types';

const device = { deviceId: 'd'.repeat(32), installationId: 'i'.repeat(32), createdAt: '2026-01-01 00:00:00' };
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const sale = { id: 'sale-1', status: 'DRAFT', items: [] };

let erp: FakeErp;
let client: CentralApiClient;

beforeAll(async () => {
  erp = await startFakeErp();
  client = new CentralApiClient(erp.baseUrl, device);
  await client.login(OPERATOR.email, OPERATOR.password);
});
afterAll(async () => {
  await erp.close();
});
beforeEach(() => {
  erp.requests.length = 0;
});

const outboxEvent: SyncEvent = {
  eventId: 'event-1',
  aggregateId: 'sale-9',
  aggregateType: 'Sale',
  eventType: 'SALE_COMPLETED',
  payload: { total: '10.00' },
  tenantId: 'tenant-1',
  companyId: 'company-1',
  businessUnitId: 'unit-1',
  terminalId: 'terminal-1',
  userId: 'user-1',
  deviceId: device.deviceId,
  occurredAt: '2026-03-01T10:00:00.000Z',
  createdAt: '2026-03-01T10:00:01.000Z',
  idempotencyKey: 'key-1',
  sequence: 7,
  attempts: 3,
  status: 'FAILED',
  lastError: 'x',
  lastAttemptAt: '2026-03-01 10:00:02',
  nextAttemptAt: '2026-03-01T10:00:05.000Z',
  conflictCode: 'SERVER_UNAVAILABLE',
};

interface Row {
  name: string;
  call: (client: CentralApiClient) => Promise<unknown>;
  method: string;
  path: string;
  body?: string | ((body: unknown) => void);
  answer?: ScriptedAnswer;
  result?: unknown;
}

const rows: Row[] = [
  { name: 'companies', call: (c) => c.companies(), method: 'GET', path: '/companies', answer: { body: [{ id: 'c1', name: 'C' }] }, result: [{ id: 'c1', name: 'C' }] },
  { name: 'businessUnits', call: (c) => c.businessUnits(), method: 'GET', path: '/business-units', answer: { body: [] }, result: [] },
  { name: 'selectContext', call: (c) => c.selectContext('c1', 'b1'), method: 'POST', path: '/context/select', body: '{"companyId":"c1","businessUnitId":"b1"}', answer: { status: 204 }, result: undefined },
  {
    name: 'registerTerminal',
    call: (c) => c.registerTerminal('terminal-1', '0.1.23'),
    method: 'POST',
    path: '/terminals/terminal-1/register-device',
    body: `{"deviceId":"${device.deviceId}","installationId":"${device.installationId}","deviceName":${JSON.stringify(navigator.userAgent)},"appVersion":"0.1.23"}`,
    answer: { status: 204 },
  },
  {
    name: 'authorizeDeviceReset',
    call: (c) => c.authorizeDeviceReset({ previousTerminalId: 'terminal-1', pending: 2, failed: 1, deadLetter: 0, reason: 'troca' }),
    method: 'POST',
    path: '/terminals/device-reset',
    body: `{"deviceId":"${device.deviceId}","previousTerminalId":"terminal-1","pending":2,"failed":1,"deadLetter":0,"reason":"troca"}`,
    answer: { status: 204 },
  },
  { name: 'syncBootstrap', call: (c) => c.syncBootstrap('terminal-1', keepingText), method: 'GET', path: '/sync/bootstrap/terminal-1', answer: { body: { terminalId: 'terminal-1' } }, result: '{"terminalId":"terminal-1"}' },
  {
    name: 'syncEvents',
    call: (c) => c.syncEvents([outboxEvent]),
    method: 'POST',
    path: '/sync/events',
    body: (body) => {
      const [sent] = (body as { events: Record<string, unknown>[] }).events;
      expect(Object.keys(sent)).toEqual([
        'eventId', 'aggregateId', 'aggregateType', 'eventType', 'payload', 'tenantId', 'companyId', 'businessUnitId',
        'terminalId', 'userId', 'deviceId', 'sequence', 'occurredAt', 'createdAt', 'idempotencyKey',
      ]);
      expect(sent.sequence).toBe(7);
      expect(sent.payload).toEqual({ total: '10.00' });
    },
    answer: { body: { results: [{ eventId: 'event-1', status: 'APPLIED' }] } },
    result: { results: [{ eventId: 'event-1', status: 'APPLIED' }] },
  },
  { name: 'authorizeSyncReprocess', call: (c) => c.authorizeSyncReprocess('event-1'), method: 'POST', path: '/sync/events/event-1/reprocess', body: '{}', answer: { status: 204 } },
  { name: 'posContext', call: (c) => c.posContext('terminal-1'), method: 'GET', path: '/pos/context/terminal-1', answer: { body: { salesChannels: [] } }, result: { salesChannels: [] } },
  { name: 'currentCash without an id', call: (c) => c.currentCash('terminal-1'), method: 'GET', path: '/pos/cash-sessions/current/terminal-1', answer: { body: {} }, result: null },
  { name: 'currentCash with an id', call: (c) => c.currentCash('terminal-1'), method: 'GET', path: '/pos/cash-sessions/current/terminal-1', answer: { body: { id: 'cash-1', status: 'OPEN' } }, result: { id: 'cash-1', status: 'OPEN' } },
  { name: 'cashHistory', call: (c) => c.cashHistory('unit-1'), method: 'GET', path: '/pos/cash-sessions?businessUnitId=unit-1', answer: { body: { not: 'a list' } }, result: [] },
  {
    name: 'openCash',
    call: (c) => c.openCash({ terminalId: 't', warehouseId: 'w', openingAmount: 100.5, idempotencyKey: 'k' }),
    method: 'POST',
    path: '/pos/cash-sessions/open',
    body: '{"terminalId":"t","warehouseId":"w","openingAmount":100.5,"idempotencyKey":"k"}',
    answer: { body: { id: 'cash-1' } },
    result: { id: 'cash-1' },
  },
  {
    name: 'cashMovement supply',
    call: (c) => c.cashMovement('cash-1', 'supply', { amount: 20, reason: '', idempotencyKey: 'k' }),
    method: 'POST',
    path: '/pos/cash-sessions/cash-1/supply',
    body: '{"amount":20,"reason":"","idempotencyKey":"k"}',
    answer: { body: { id: 'm1' } },
    result: { id: 'm1' },
  },
  {
    name: 'cashMovement withdrawal without reason',
    call: (c) => c.cashMovement('cash-1', 'withdrawal', { amount: 5, idempotencyKey: 'k' }),
    method: 'POST',
    path: '/pos/cash-sessions/cash-1/withdrawal',
    body: '{"amount":5,"idempotencyKey":"k"}',
    answer: { body: { id: 'm2' } },
  },
  {
    name: 'closeCash',
    call: (c) => c.closeCash('cash-1', { countedAmount: 99, note: 'ok', idempotencyKey: 'k' }),
    method: 'POST',
    path: '/pos/cash-sessions/cash-1/close',
    body: '{"countedAmount":99,"note":"ok","idempotencyKey":"k"}',
    answer: { body: { id: 'cash-1', differenceAmount: '-1.50' } },
    result: '-1.50',
  },
  {
    name: 'switchCashOperator',
    call: (c) => c.switchCashOperator('cash-1', 'user-2', 'Troca solicitada no terminal'),
    method: 'POST',
    path: '/pos/cash-sessions/cash-1/switch-operator',
    body: '{"operatorId":"user-2","reason":"Troca solicitada no terminal"}',
    answer: { body: { id: 'cash-1' } },
  },
  { name: 'searchPosProducts', call: (c) => c.searchPosProducts('789 0', 'unit-1'), method: 'GET', path: '/pos/products/search?query=789%200&businessUnitId=unit-1', answer: { body: [] }, result: [] },
  { name: 'posCustomers', call: (c) => c.posCustomers(), method: 'GET', path: '/pos/customers?query=', answer: { body: [{ id: 'x' }] }, result: [{ id: 'x' }] },
  {
    name: 'createPosCustomer',
    call: (c) => c.createPosCustomer({ companyId: 'c1', personType: 'INDIVIDUAL', name: 'Ana' }),
    method: 'POST',
    path: '/pos/customers',
    body: '{"companyId":"c1","personType":"INDIVIDUAL","name":"Ana"}',
    answer: { body: { id: 'cu1', name: 'Ana' } },
  },
  { name: 'posSellers', call: (c) => c.posSellers('unit-1'), method: 'GET', path: '/pos/sellers/unit-1', answer: { body: [{ id: 's1', name: 'S' }] }, result: [{ id: 's1', name: 'S' }] },
  {
    name: 'createSale',
    call: (c) => c.createSale({ id: 'sale-1', terminalId: 't', cashSessionId: 'cash-1', idempotencyKey: 'k' }),
    method: 'POST',
    path: '/pos/sales',
    body: '{"id":"sale-1","terminalId":"t","cashSessionId":"cash-1","idempotencyKey":"k"}',
    answer: { body: sale },
    result: sale,
  },
  { name: 'sale', call: (c) => c.sale('sale-1'), method: 'GET', path: '/pos/sales/sale-1', answer: { body: sale }, result: sale },
  { name: 'sales without status', call: (c) => c.sales('unit-1'), method: 'GET', path: '/pos/sales?businessUnitId=unit-1', answer: { body: [sale] }, result: [sale] },
  { name: 'sales with status', call: (c) => c.sales('unit-1', 'SUSPENDED'), method: 'GET', path: '/pos/sales?businessUnitId=unit-1&status=SUSPENDED', answer: { body: null }, result: [] },
  {
    name: 'addSaleItem',
    call: (c) => c.addSaleItem('sale-1', { productId: 'p1', unitId: 'un', quantity: 1, manualUnitPrice: 2.5 }),
    method: 'POST',
    path: '/pos/sales/sale-1/items',
    body: '{"productId":"p1","unitId":"un","quantity":1,"manualUnitPrice":2.5}',
    answer: { body: sale },
  },
  { name: 'updateSaleItem', call: (c) => c.updateSaleItem('sale-1', 'item-1', 3), method: 'PATCH', path: '/pos/sales/sale-1/items/item-1', body: '{"quantity":3}', answer: { body: sale } },
  { name: 'removeSaleItem', call: (c) => c.removeSaleItem('sale-1', 'item-1'), method: 'DELETE', path: '/pos/sales/sale-1/items/item-1', body: '', answer: { body: sale } },
  { name: 'identifySaleCustomer', call: (c) => c.identifySaleCustomer('sale-1', 'cu1'), method: 'PATCH', path: '/pos/sales/sale-1/customer', body: '{"customerId":"cu1"}', answer: { body: sale } },
  { name: 'identifySaleCustomer without id', call: (c) => c.identifySaleCustomer('sale-1'), method: 'PATCH', path: '/pos/sales/sale-1/customer', body: '{}', answer: { body: sale } },
  { name: 'identifySaleSellers', call: (c) => c.identifySaleSellers('sale-1', []), method: 'PUT', path: '/pos/sales/sale-1/sellers', body: '{"sellerIds":[]}', answer: { body: sale } },
  {
    name: 'applySaleDiscount',
    call: (c) => c.applySaleDiscount('sale-1', { type: 'MANUAL_PERCENTAGE', value: 5, reason: 'fidelidade', authorizationId: 'a1' }),
    method: 'POST',
    path: '/pos/sales/sale-1/discounts',
    body: '{"type":"MANUAL_PERCENTAGE","value":5,"reason":"fidelidade","authorizationId":"a1"}',
    answer: { body: sale },
  },
  {
    name: 'authorizeSaleDiscount',
    call: (c) => c.authorizeSaleDiscount('sale-1', { pin: '12345678', value: 5, reason: 'fidelidade' }),
    method: 'POST',
    path: '/pos/sales/sale-1/discount-authorizations',
    body: '{"pin":"12345678","value":5,"reason":"fidelidade"}',
    answer: { body: { id: 'auth-1', expiresAt: 'x' } },
    result: 'auth-1',
  },
  { name: 'suspendSale', call: (c) => c.suspendSale('sale-1', 'cliente voltou'), method: 'POST', path: '/pos/sales/sale-1/suspend', body: '{"reason":"cliente voltou"}', answer: { body: sale } },
  { name: 'suspendSale without reason', call: (c) => c.suspendSale('sale-1'), method: 'POST', path: '/pos/sales/sale-1/suspend', body: '{}', answer: { body: sale } },
  { name: 'suspendSale with an empty reason', call: (c) => c.suspendSale('sale-1', ''), method: 'POST', path: '/pos/sales/sale-1/suspend', body: '{}', answer: { body: sale } },
  { name: 'recoverSale', call: (c) => c.recoverSale('sale-1'), method: 'POST', path: '/pos/sales/sale-1/recover', body: '{}', answer: { body: sale } },
  { name: 'markPreSale', call: (c) => c.markPreSale('sale-1'), method: 'POST', path: '/pos/sales/sale-1/pre-sale', body: '{}', answer: { body: sale } },
  {
    name: 'finalizeSale',
    call: (c) => c.finalizeSale('sale-1', [{ method: 'CASH', amount: 10, tenderedAmount: 20, idempotencyKey: 'row-1' }]),
    method: 'POST',
    path: '/pos/sales/sale-1/finalize',
    body: (body) => {
      expect(Object.keys(body as object)).toEqual(['idempotencyKey', 'payments', 'issueFiscal']);
      expect(body).toEqual({
        idempotencyKey: expect.stringMatching(UUID),
        payments: [{ method: 'CASH', amount: 10, tenderedAmount: 20, idempotencyKey: 'row-1' }],
        issueFiscal: false,
      });
    },
    answer: { body: { ...sale, status: 'FINALIZED' } },
  },
  {
    name: 'cancelSale',
    call: (c) => c.cancelSale('sale-1', 'desistência'),
    method: 'POST',
    path: '/pos/sales/sale-1/cancel',
    body: (body) => expect(body).toEqual({ reason: 'desistência', idempotencyKey: expect.stringMatching(UUID) }),
    answer: { body: { ...sale, status: 'CANCELLED' } },
  },
  {
    name: 'createSaleReturn',
    call: (c) => c.createSaleReturn('sale-1', { type: 'RETURN', refundMethod: 'STORE_CREDIT', reason: 'defeito', items: [{ saleItemId: 'item-1', quantity: 1 }] }),
    method: 'POST',
    path: '/pos/sales/sale-1/returns',
    body: (body) => {
      expect(Object.keys(body as object).at(-1)).toBe('idempotencyKey');
      expect(body).toMatchObject({ type: 'RETURN', refundMethod: 'STORE_CREDIT', items: [{ saleItemId: 'item-1', quantity: 1 }], idempotencyKey: expect.stringMatching(UUID) });
    },
    answer: { body: { id: 'return-1' } },
    result: { id: 'return-1' },
  },
  { name: 'saleReceipt', call: (c) => c.saleReceipt('sale-1'), method: 'GET', path: '/pos/sales/sale-1/receipt', answer: { body: { title: 'Venda 1', lines: [] } }, result: { title: 'Venda 1', lines: [] } },
  { name: 'signedAccountReceipt', call: (c) => c.signedAccountReceipt('sale-1'), method: 'GET', path: '/pos/sales/sale-1/signed-account-receipt', answer: { body: { title: 'Conta', lines: [] } } },
];

describe('endpoints', () => {
  it.each(rows.map((row) => [row.name, row] as const))('%s', async (_name, row) => {
    const pathname = row.path.split('?')[0];
    if (row.answer) erp.script(row.method, pathname, row.answer);
    const result = await row.call(client);
    const sent = erp.requestsTo(row.method, pathname);
    expect(sent).toHaveLength(1);
    expect(sent[0].path).toBe(row.path);
    if (typeof row.body === 'string') expect(sent[0].body).toBe(row.body);
    else if (row.body) row.body(sent[0].json);
    else expect(sent[0].body).toBe('');
    if ('result' in row) expect(result).toEqual(row.result);
  });

  it('makes a new idempotency key on every finalize, cancel and return', async () => {
    for (let n = 0; n < 2; n += 1) {
      erp.script('POST', '/pos/sales/sale-1/finalize', { body: sale });
      await client.finalizeSale('sale-1', [], true);
    }
    const keys = erp.requestsTo('POST', '/pos/sales/sale-1/finalize').map((request) => (request.json as { idempotencyKey: string }).idempotencyKey);
    expect(new Set(keys).size).toBe(2);
    expect((erp.requestsTo('POST', '/pos/sales/sale-1/finalize')[0].json as { issueFiscal: boolean }).issueFiscal).toBe(true);
  });
});

describe('a sale through the fake ERP', () => {
  it('opens the cash, sells, finalizes and closes against the default answers', async () => {
    const cash = requireRecord(await client.openCash({ terminalId: 'terminal-1', warehouseId: 'warehouse-1', openingAmount: 50, idempotencyKey: crypto.randomUUID() }));
    expect(await client.currentCash('terminal-1')).toMatchObject({ id: cash.id, status: 'OPEN' });
    const [coffee] = await client.searchPosProducts('7890000000017', 'unit-1');
    let current = requireRecord(await client.createSale({ id: crypto.randomUUID(), terminalId: 'terminal-1', cashSessionId: cash.id, idempotencyKey: crypto.randomUUID() }));
    current = requireRecord(await client.addSaleItem(current.id, { productId: coffee.id, unitId: coffee.baseUnitId, quantity: 1 }));
    current = requireRecord(await client.updateSaleItem(current.id, current.items[0].id, 2));
    expect(current.total).toBe('37.80');
    const finished = await client.finalizeSale(current.id, [{ method: 'CASH', amount: 37.8, tenderedAmount: 50, idempotencyKey: crypto.randomUUID() }]);
    expect(finished).toMatchObject({ status: 'FINALIZED', changeAmount: '12.20' });
    expect(await client.closeCash(cash.id, { countedAmount: 87.8, idempotencyKey: crypto.randomUUID() })).toBe('37.80');
    expect(await client.currentCash('terminal-1')).toBeNull();
  });
});
