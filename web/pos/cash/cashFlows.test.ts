// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The cash session flows online against the fake ERP over HTTP and offline
// through the browser store.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import { SimulatedCashDrawer } from '../../devices';
import { localStore } from '../../native/localStore';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID } from '../../test/fake-erp/seed.mjs';
import { DEVICE, offlineSnapshot } from '../finalise/finaliseFixture';
import { runOperation } from '../workspace/runOperation';
import { changeCashOperator, closeCashSession, closedCashNotice, openCashSession, recordCashMovement, type CashContext } from './cashFlows';

let erp: FakeErp;
let api: CentralApiClient;
beforeEach(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, DEVICE);
  await api.login(OPERATOR.email, OPERATOR.password);
});
afterEach(async () => {
  await erp.close();
  window.localStorage.clear();
});

function cashContext(online: boolean, answers: (string | null)[] = [], snapshot = offlineSnapshot()) {
  const record = { errors: [] as string[], notices: [] as string[], prompts: [] as string[], reloads: 0 };
  const drawer = new SimulatedCashDrawer();
  let ids = 0;
  const queue = [...answers];
  const context: CashContext = {
    api,
    store: localStore,
    devices: { cashDrawer: drawer },
    online,
    snapshot,
    identity: { userId: 'user-1', deviceId: DEVICE.deviceId },
    terminalId: TERMINAL_ID,
    posContext: snapshot.context,
    now: () => new Date('2026-12-16T12:00:00.000Z'),
    newId: () => `id-${(ids += 1)}`,
    run: (task) => runOperation({ setBusy: () => undefined, setError: (text) => text && record.errors.push(text), finalizing: () => false }, task),
    showError: (text) => record.errors.push(text),
    showNotice: (text) => record.notices.push(text),
    askPrompt: async (request) => {
      record.prompts.push(request.title);
      return queue.length > 0 ? (queue.shift() as string | null) : null;
    },
    reload: async () => {
      record.reloads += 1;
    },
  };
  return { context, record, drawer };
}

describe('opening', () => {
  it('online: the ERP opens it, the drawer opens, no reload', async () => {
    const { context, record, drawer } = cashContext(true);
    const session = await openCashSession(context, { warehouseId: 'warehouse-1', amount: '150.50' });
    expect(session).toMatchObject({ status: 'OPEN', openingAmount: '150.50' });
    expect(erp.requestsTo('POST', '/pos/cash-sessions/open')[0].json).toEqual({
      terminalId: TERMINAL_ID,
      warehouseId: 'warehouse-1',
      openingAmount: 150.5,
      idempotencyKey: 'id-1',
    });
    expect(drawer.openCount).toBe(1);
    expect(record.notices).toEqual(['Caixa aberto com sucesso.']);
    expect(record.reloads).toBe(0);
  });

  it('online: a refusal of the ERP opens nothing', async () => {
    const { context, record, drawer } = cashContext(true);
    await openCashSession(context, { warehouseId: 'warehouse-1', amount: '0' });
    expect(await openCashSession(context, { warehouseId: 'warehouse-1', amount: '0' })).toBeUndefined();
    expect(record.errors).toEqual(['Já existe um caixa aberto neste terminal']);
    expect(drawer.openCount).toBe(1);
  });

  it('offline with "0.00": the event, the local session, the drawer and the warehouse in the notice', async () => {
    const { context, record, drawer } = cashContext(false);
    const session = await openCashSession(context, { warehouseId: 'warehouse-1', amount: '0.00' });
    expect(session).toEqual({
      id: 'id-1',
      status: 'OPEN',
      openingAmount: '0',
      openedAt: '2026-12-16T12:00:00.000Z',
      operator: { id: 'user-1', name: 'Operador offline' },
      cashRegister: { id: `local-${TERMINAL_ID}`, name: 'Caixa offline', defaultWarehouseId: 'warehouse-1' },
      movements: [],
    });
    const [event] = await localStore.getDueSyncEvents();
    expect(event).toMatchObject({ aggregateType: 'CashSession', aggregateId: 'id-1', eventType: 'CASH_OPENED' });
    expect(JSON.stringify(event.payload)).toBe('{"cashSessionId":"id-1","warehouseId":"warehouse-1","openingAmount":0}');
    expect(drawer.openCount).toBe(1);
    expect(record.notices).toEqual(['Caixa offline aberto em Depósito principal.']);
  });

  it.each([
    ['opening not allowed', { allowCashOpen: false }],
    ['offline selling disabled', { enabled: false }],
  ])('offline is refused with %s', async (_name, change) => {
    const snapshot = offlineSnapshot();
    const { context, record, drawer } = cashContext(false, [], { ...snapshot, policy: { ...snapshot.policy, ...change } });
    expect(await openCashSession(context, { warehouseId: 'warehouse-1', amount: '10' })).toBeUndefined();
    expect(record.errors).toEqual(['Abertura de caixa offline bloqueada pela política local.']);
    expect(await localStore.getDueSyncEvents()).toEqual([]);
    expect(drawer.openCount).toBe(0);
  });
});

describe('movements', () => {
  const session = { id: 'cash-1', status: 'OPEN', openingAmount: '0', openedAt: 'x' };

  it('offline: a supply without drawer, a withdrawal with it; a cancelled reason is left out, an empty one kept', async () => {
    const { context, record, drawer } = cashContext(false, ['25.5', null, '10', '']);
    expect(await recordCashMovement(context, session, 'supply')).toBe(true);
    expect(drawer.openCount).toBe(0);
    expect(await recordCashMovement(context, session, 'withdrawal')).toBe(true);
    expect(drawer.openCount).toBe(1);
    const events = await localStore.getDueSyncEvents();
    expect(events.map((event) => [event.eventType, JSON.stringify(event.payload)])).toEqual([
      ['CASH_SUPPLY_RECORDED', '{"cashSessionId":"cash-1","amount":25.5}'],
      ['CASH_WITHDRAWAL_RECORDED', '{"cashSessionId":"cash-1","amount":10,"reason":""}'],
    ]);
    expect(events[1].sequence).toBe(events[0].sequence + 1);
    expect(record.prompts).toEqual(['Registrar suprimento', 'Justificativa da movimentação', 'Registrar sangria', 'Justificativa da movimentação']);
    expect(record.notices).toEqual(['Suprimento registrado offline.', 'Sangria registrado offline.']);
  });

  it('offline with movements not allowed: both prompts first, then the refusal, nothing stored', async () => {
    const snapshot = offlineSnapshot();
    const { context, record } = cashContext(false, ['5', 'troco'], { ...snapshot, policy: { ...snapshot.policy, allowCashMovements: false } });
    expect(await recordCashMovement(context, session, 'supply')).toBe(false);
    expect(record.prompts).toEqual(['Registrar suprimento', 'Justificativa da movimentação']);
    expect(record.errors).toEqual(['Movimentação de caixa offline bloqueada pela política local.']);
    expect(await localStore.getDueSyncEvents()).toEqual([]);
  });

  it('a cancelled amount ends the movement', async () => {
    const { context, record } = cashContext(false, [null]);
    expect(await recordCashMovement(context, session, 'supply')).toBe(false);
    expect(record.prompts).toEqual(['Registrar suprimento']);
  });

  it('online: the withdrawal opens the drawer after the ERP accepted it, then reloads', async () => {
    const open = await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' });
    const { context, record, drawer } = cashContext(true, ['40', null]);
    expect(await recordCashMovement(context, open, 'withdrawal')).toBe(true);
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/withdrawal`)[0].json).toEqual({ amount: 40, idempotencyKey: 'id-1' });
    expect(drawer.openCount).toBe(1);
    expect(record.reloads).toBe(1);
    expect(record.notices).toEqual([]);
  });
});

describe('closing and operator', () => {
  it('offline closing and operator change are refused before any prompt', async () => {
    const session = { id: 'cash-1', status: 'OPEN', openingAmount: '0', openedAt: 'x' };
    const { context, record } = cashContext(false);
    expect(await closeCashSession(context, session)).toBeUndefined();
    expect(await changeCashOperator(context, session, 'user-1')).toBe(false);
    expect(record.errors).toEqual(['Fechamento de caixa exige conexão nesta versão.', 'Troca de operador exige conexão.']);
    expect(record.prompts).toEqual([]);
  });

  it('online: closes with the counted amount and the note, answering the difference', async () => {
    const open = await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 100, idempotencyKey: 'k' });
    const { context } = cashContext(true, ['95.5', 'faltou troco']);
    const closed = await closeCashSession(context, open);
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/close`)[0].json).toEqual({ countedAmount: 95.5, note: 'faltou troco', idempotencyKey: 'id-1' });
    expect(closedCashNotice(closed?.differenceAmount)).toBe('Caixa fechado. Diferença: -R$\u00a04,50');
    expect(closedCashNotice(undefined)).toBe('Caixa fechado. Diferença: R$\u00a00,00');
  });

  it('online: changes the operator with the fixed reason', async () => {
    const open = await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' });
    const { context, record } = cashContext(true);
    expect(await changeCashOperator(context, open, 'user-1')).toBe(true);
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/switch-operator`)[0].json).toEqual({ operatorId: 'user-1', reason: 'Troca solicitada no terminal' });
    expect(record.notices).toEqual(['Operador do caixa alterado.']);
    expect(record.reloads).toBe(1);
  });
});
