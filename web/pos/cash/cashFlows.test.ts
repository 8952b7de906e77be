// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The cash session flows online against the fake ERP over HTTP and offline
// through the browser store.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CentralApiClient, requireRecord } from '../../api/centralApiClient';
import type { CashSession } from '../../api/records';
import { SimulatedCashDrawer } from '../../devices';
import { localStore } from '../../native/localStore';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID } from '../../test/fake-erp/seed.mjs';
import { DEVICE, offlineSnapshot } from '../finalize/testing/finalizeFixture';
import { answerPrompt, perform } from '../workspace/counterContext';
import { counterFixture } from '../workspace/testing/counterFixture';
import { changeCashOperator, closeCashSession, closedCashNotice, openCashSession, recordCashMovement } from './cashFlows';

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

/** The counter with the cash session (if any) on the screen; prompts are answered in turn, or left open for the test. */
function cashContext(online: boolean, answers: (string | null)[] | 'left open' = [], snapshot = offlineSnapshot(), cashSession?: CashSession) {
  const drawer = new SimulatedCashDrawer();
  const fixture = counterFixture(api, {
    online,
    snapshot,
    posContext: snapshot.context,
    cashSession,
    devices: { cashDrawer: drawer },
    now: () => new Date('2026-12-16T12:00:00.000Z'),
    deviceId: DEVICE.deviceId,
    answers: answers === 'left open' ? undefined : answers,
  });
  const reloads = () => erp.requestsTo('GET', `/pos/context/${TERMINAL_ID}`).length;
  return { ...fixture, record: { errors: fixture.errors, notices: fixture.notices, prompts: fixture.prompts, reloads }, drawer };
}

describe('opening', () => {
  it('online: the ERP opens it, the drawer opens, no reload', async () => {
    const { context, record, drawer } = cashContext(true);
    await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '150.50' });
    expect(context.counter.get().cashSession).toMatchObject({ status: 'OPEN', openingAmount: '150.50' });
    expect(erp.requestsTo('POST', '/pos/cash-sessions/open')[0].json).toEqual({
      terminalId: TERMINAL_ID,
      warehouseId: 'warehouse-1',
      openingAmount: 150.5,
      idempotencyKey: 'id-1',
    });
    expect(drawer.openCount).toBe(1);
    expect(record.notices).toEqual(['Caixa aberto com sucesso.']);
    expect(record.reloads()).toBe(0);
  });

  it('online: a refusal of the ERP opens nothing', async () => {
    const { context, record, drawer } = cashContext(true);
    await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '0' });
    const opened = context.counter.get().cashSession;
    await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '0' });
    expect(context.counter.get().cashSession).toBe(opened);
    expect(record.errors).toEqual(['Já existe um caixa aberto neste terminal']);
    expect(drawer.openCount).toBe(1);
  });

  it('offline with "0.00": the event, the local session, the drawer and the warehouse in the notice', async () => {
    const { context, record, drawer } = cashContext(false);
    await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '0.00' });
    expect(context.counter.get().cashSession).toEqual({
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
    await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '10' });
    expect(context.counter.get().cashSession).toBeUndefined();
    expect(record.errors).toEqual(['Abertura de caixa offline bloqueada pela política local.']);
    expect(await localStore.getDueSyncEvents()).toEqual([]);
    expect(drawer.openCount).toBe(0);
  });
});

describe('movements', () => {
  const session = { id: 'cash-1', status: 'OPEN', openingAmount: '0', openedAt: 'x' };

  it('offline: a supply without drawer, a withdrawal with it; a cancelled reason is left out, an empty one kept', async () => {
    const { context, record, drawer } = cashContext(false, ['25.5', null, '10', ''], offlineSnapshot(), session);
    await perform(context, recordCashMovement, 'supply');
    expect(drawer.openCount).toBe(0);
    await perform(context, recordCashMovement, 'withdrawal');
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
    const { context, record } = cashContext(false, ['5', 'troco'], { ...snapshot, policy: { ...snapshot.policy, allowCashMovements: false } }, session);
    await perform(context, recordCashMovement, 'supply');
    expect(record.prompts).toEqual(['Registrar suprimento', 'Justificativa da movimentação']);
    expect(record.errors).toEqual(['Movimentação de caixa offline bloqueada pela política local.']);
    expect(await localStore.getDueSyncEvents()).toEqual([]);
  });

  it.each([
    ['allows movements: it is stored as its event', true, 'Suprimento registrado offline.', ''],
    ['refuses movements: the policy\'s text', false, '', 'Movimentação de caixa offline bloqueada pela política local.'],
  ])('the connection drops while the reason prompt is open and the policy %s', async (_name, allowed, notice, error) => {
    const snapshot = offlineSnapshot();
    const { context, shell, record } = cashContext(true, 'left open', { ...snapshot, policy: { ...snapshot.policy, allowCashMovements: allowed } }, session);
    const recorded = perform(context, recordCashMovement, 'supply');
    answerPrompt(context, '12');
    await vi.waitFor(() => expect(context.counter.get().prompt?.title).toBe('Justificativa da movimentação'));
    shell.apply({ online: false });
    answerPrompt(context, 'troco');
    await recorded;
    const events = await localStore.getDueSyncEvents();
    expect(events.map((event) => [event.eventType, JSON.stringify(event.payload)])).toEqual(
      allowed ? [['CASH_SUPPLY_RECORDED', '{"cashSessionId":"cash-1","amount":12,"reason":"troco"}']] : [],
    );
    expect(record.notices).toEqual(notice === '' ? [] : [notice]);
    expect(record.errors).toEqual(error === '' ? [] : [error]);
    expect(erp.requestsTo('POST', '/pos/cash-sessions/cash-1/supply')).toEqual([]);
  });

  it('a cancelled amount ends the movement', async () => {
    const { context, record } = cashContext(false, [null], offlineSnapshot(), session);
    await perform(context, recordCashMovement, 'supply');
    expect(record.prompts).toEqual(['Registrar suprimento']);
  });

  it('online: the withdrawal opens the drawer after the ERP accepted it, then reloads', async () => {
    const open = requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' }));
    const { context, record, drawer } = cashContext(true, ['40', null], offlineSnapshot(), open);
    await perform(context, recordCashMovement, 'withdrawal');
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/withdrawal`)[0].json).toEqual({ amount: 40, idempotencyKey: 'id-1' });
    expect(drawer.openCount).toBe(1);
    expect(record.reloads()).toBe(1);
    expect(record.notices).toEqual([]);
  });

  // The ERP has recorded the step when the drawer fails: the step stands, and
  // the drawer's words stay on the bar once the lists have loaded again.
  it.each([
    ['an opening', 0],
    ['a withdrawal', 1],
  ] as const)('online: a drawer that fails after %s is told, and the step stands', async (name, reloads) => {
    const opening = name === 'an opening';
    const open = opening
      ? undefined
      : requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' }));
    const { context, record, drawer } = cashContext(true, ['40', null], offlineSnapshot(), open);
    vi.spyOn(drawer, 'open').mockRejectedValueOnce(new Error('Gaveta travada'));
    if (opening) await perform(context, openCashSession, { warehouseId: 'warehouse-1', amount: '0' });
    else await perform(context, recordCashMovement, 'withdrawal');
    expect(context.counter.get()).toMatchObject({ errorText: 'Gaveta travada', busy: false, cashSession: { status: 'OPEN' } });
    expect(record.reloads()).toBe(reloads);
  });
});

describe('closing and operator', () => {
  it('offline closing and operator change are refused before any prompt', async () => {
    const session = { id: 'cash-1', status: 'OPEN', openingAmount: '0', openedAt: 'x' };
    const { context, record } = cashContext(false, [], offlineSnapshot(), session);
    await perform(context, closeCashSession);
    expect(context.counter.get().cashSession).toBe(session);
    await perform(context, changeCashOperator, 'user-1');
    expect(record.errors).toEqual(['Fechamento de caixa exige conexão nesta versão.', 'Troca de operador exige conexão.']);
    expect(record.prompts).toEqual([]);
  });

  it('online: closes with the counted amount and the note, answering the difference', async () => {
    const open = requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 100, idempotencyKey: 'k' }));
    const { context, record } = cashContext(true, ['95.5', 'faltou troco'], offlineSnapshot(), open);
    context.counter.apply({ sale: { id: 'sale-1' } as never, view: 'SALE' });
    await perform(context, closeCashSession);
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/close`)[0].json).toEqual({ countedAmount: 95.5, note: 'faltou troco', idempotencyKey: 'id-1' });
    // The sale of the closed session is dropped; the view stays on the cash and the lists are loaded again.
    expect(context.counter.get()).toMatchObject({ cashSession: undefined, sale: undefined, view: 'CASH' });
    expect(record.notices).toEqual(['Caixa fechado. Diferença: -R$\u00a04,50']);
    expect(record.reloads()).toBe(1);
    expect(closedCashNotice(undefined)).toBe('Caixa fechado. Diferença: R$\u00a00,00');
  });

  it('online: changes the operator with the fixed reason', async () => {
    const open = requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' }));
    const { context, record } = cashContext(true, [], offlineSnapshot(), open);
    await perform(context, changeCashOperator, 'user-1');
    expect(erp.requestsTo('POST', `/pos/cash-sessions/${open.id}/switch-operator`)[0].json).toEqual({ operatorId: 'user-1', reason: 'Troca solicitada no terminal' });
    expect(record.notices).toEqual(['Operador do caixa alterado.']);
    expect(record.reloads()).toBe(1);
  });
});
