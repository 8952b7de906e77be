// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// Release, change of terminal and reset as new: the rules as tables, the
// flows against the fake ERP over real HTTP and the browser-storage store.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BusinessUnit } from '../api/records';
import * as payerPorts from '../devices/payerPorts';
import { localStore } from '../native/localStore';
import { hasUnsyncedEvents } from '../native/syncCounters';
import type { TerminalConfiguration } from '../native/types';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { signIn } from './session';
import {
  changeTerminal,
  isTerminalStillValid,
  releaseTerminal,
  resetAsNew,
  resetConfirmationPhrase,
  withoutTerminalContext,
} from './terminalRelease';
import { applyChange } from './shellState';
import { BOUND_TERMINAL, makeTestContext, seedLocalStore, type TestContext } from './testing/shellTestContext';

const DEVICE = 'device-a';
const config = (fields: Partial<TerminalConfiguration>) => ({ apiBaseUrl: 'x', ...fields }) as TerminalConfiguration;
const units = (terminal: Record<string, unknown> | undefined): BusinessUnit[] => [
  { id: 'unit-1', name: 'Loja', terminals: terminal ? [{ id: 'terminal-1', name: 'Caixa 1', status: 'ACTIVE', ...terminal }] : [] },
];

describe('rules', () => {
  it.each([
    [{ pending: 0, failed: 0, deadLetter: 0 }, false],
    [{ pending: 1, failed: 0, deadLetter: 0 }, true],
    [{ pending: 0, failed: 1, deadLetter: 0 }, true],
    [{ pending: 0, failed: 0, deadLetter: 1 }, true],
  ])('hasUnsyncedEvents(%o) is %s', (sync, expected) => {
    expect(hasUnsyncedEvents(sync)).toBe(expected);
  });

  it.each([
    ['no terminal configured', config({}), units(undefined), true],
    ['active and bound to this device', config(BOUND_TERMINAL), units({ deviceId: DEVICE }), true],
    ['not active', config(BOUND_TERMINAL), units({ deviceId: DEVICE, status: 'INACTIVE' }), false],
    ['without a device', config(BOUND_TERMINAL), units({ deviceId: null }), false],
    ["bound to another device", config(BOUND_TERMINAL), units({ deviceId: 'device-b' }), false],
    ['gone from its unit', config(BOUND_TERMINAL), units(undefined), false],
    ['its unit no longer listed', config(BOUND_TERMINAL), [], false],
  ])('isTerminalStillValid: %s', (_case, configuration, list, expected) => {
    expect(isTerminalStillValid(configuration, list, DEVICE)).toBe(expected);
  });

  it('withoutTerminalContext drops the seven context fields and keeps the rest', () => {
    const full = config({ ...BOUND_TERMINAL, printerMode: 'SYSTEM', tefMode: 'PAYER', touchMode: true });
    expect(withoutTerminalContext(full)).toEqual(config({ printerMode: 'SYSTEM', tefMode: 'PAYER', touchMode: true }));
  });

  it('the phrase is RESETAR- and the last six characters upper-cased', () => {
    expect(resetConfirmationPhrase('0123456789abcdef0123456789abcdef')).toBe('RESETAR-ABCDEF');
  });
});

let erp: FakeErp;
let context: TestContext;

async function signedInOnTerminal(): Promise<void> {
  await seedLocalStore(erp.baseUrl, { terminal: true });
  context = makeTestContext();
  await boot(context);
  erp.state.businessUnits[0].terminals[0].deviceId = context.current.bootstrapResult?.device.deviceId ?? null;
  await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
  expect(context.current.screen).toBe('WORKSPACE');
}

async function enqueueOne(): Promise<void> {
  const now = new Date().toISOString();
  await localStore.enqueueSyncEvent({
    eventId: 'event-1', aggregateId: 'cash-1', aggregateType: 'CashSession', eventType: 'CASH_OPENED', payload: {},
    tenantId: 'tenant-1', companyId: 'company-1', businessUnitId: 'unit-1', terminalId: 'terminal-1', userId: 'user-1',
    deviceId: 'device', occurredAt: now, createdAt: now, idempotencyKey: 'key-1',
  });
}

beforeEach(async () => {
  erp = await startFakeErp();
  await signedInOnTerminal();
});
afterEach(async () => {
  await erp.close();
});

describe('releaseTerminal and changeTerminal', () => {
  it('a release keeps the other settings, forgets the snapshot in memory and shows activation with the reason', async () => {
    const held = context.current.bootstrapResult!;
    expect(await releaseTerminal(context, held, 'motivo')).toBe(true);
    expect(context.current).toMatchObject({ screen: 'SETUP', notice: 'motivo', error: '', snapshot: undefined });
    const stored = (await localStore.loadBootstrap()).configuration;
    expect(stored).toEqual(withoutTerminalContext(held.configuration));
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry).toMatchObject({ level: 'WARN', category: 'device', message: 'Configuração de terminal removida' });
    expect(JSON.parse(entry.contextJson ?? '')).toEqual({ previousTerminalId: 'terminal-1', reason: 'motivo' });
  });

  it('a change of terminal is refused while an event waits, and nothing changes', async () => {
    await enqueueOne();
    await changeTerminal(context);
    expect(context.current.error).toBe(
      'Sincronize ou resolva todos os eventos pendentes antes de trocar empresa, unidade ou terminal.',
    );
    expect(context.current.screen).toBe('WORKSPACE');
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBe('terminal-1');
  });

  it('a change of terminal reloads the organisation and releases', async () => {
    const before = erp.requestsTo('GET', '/business-units').length;
    await changeTerminal(context);
    expect(erp.requestsTo('GET', '/business-units')).toHaveLength(before + 1);
    expect(context.current.screen).toBe('SETUP');
    expect(context.current.notice).toMatch(/^Configuração liberada\./);
  });
});

describe('resetAsNew', () => {
  const phrase = () => resetConfirmationPhrase(context.current.bootstrapResult!.device.deviceId);

  it('archives, ends the ERP session after the host reset, and shows the sign-in with the archive notice', async () => {
    await enqueueOne();
    const order: string[] = [];
    const hostReset = localStore.resetTerminalAsNew;
    context.store = {
      ...localStore,
      resetTerminalAsNew: async (reason, confirmation) => {
        order.push(`host reset after ${erp.requestsTo('POST', '/auth/logout').length} logouts`);
        return hostReset(reason, confirmation);
      },
    };
    await resetAsNew(context, 'Troca de loja', ` ${phrase().toLowerCase()} `);
    expect(order).toEqual(['host reset after 0 logouts']);
    expect(erp.requestsTo('POST', '/auth/logout')).toHaveLength(1);
    expect(erp.state.deviceResets).toEqual([
      expect.objectContaining({ previousTerminalId: 'terminal-1', pending: 1, failed: 0, deadLetter: 0, reason: 'Troca de loja' }),
    ]);
    expect(context.current).toMatchObject({ screen: 'LOGIN', user: undefined, snapshot: undefined, error: '', notice: '' });
    expect(context.current.sync.pending).toBe(0);
    expect(context.alerts).toHaveLength(1);
    expect(context.alerts[0]).toMatch(
      /^Dispositivo resetado com segurança\. 1 operação\(ões\) foram preservadas no arquivo local \S+\. Entre novamente para selecionar o terminal\.$/,
    );
    expect(context.holders.apiClient?.authenticated).toBe(false);
  });

  // The ERP must not record a reset that this computer then refuses.
  it.each([
    ['a reason shorter than 3 characters', ' ab ', () => phrase(), 'Informe um motivo com pelo menos 3 caracteres'],
    ['a wrong phrase', 'Troca de loja', () => 'RESETAR-000000', `Confirmação inválida. Digite `],
  ])('%s stops before the ERP is asked, with the host text', async (_case, reason, confirmation, text) => {
    await resetAsNew(context, reason, confirmation());
    expect(context.current.error.startsWith(text)).toBe(true);
    expect(erp.requestsTo('POST', '/terminals/device-reset')).toHaveLength(0);
    expect(erp.requestsTo('POST', '/auth/logout')).toHaveLength(0);
    expect(context.current.screen).toBe('WORKSPACE');
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry.message).toBe('Falha ao resetar terminal como novo');
  });

  it('an unsettled Payer payment stops it before the ERP is asked', async () => {
    vi.spyOn(payerPorts, 'readUnsettledPayerAttempt').mockResolvedValue({ id: 'attempt-1' } as never);
    await resetAsNew(context, 'Troca de loja', phrase());
    expect(context.current.error).toBe('Concilie o pagamento Payer pendente antes de redefinir este terminal');
    expect(erp.requestsTo('POST', '/terminals/device-reset')).toHaveLength(0);
  });

  it('offline it changes nothing and asks for the connection', async () => {
    applyChange(context, { connectivity: 'OFFLINE' });
    await resetAsNew(context, 'Troca de loja', phrase());
    expect(context.current.error).toBe('Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.');
    expect(erp.requestsTo('POST', '/terminals/device-reset')).toHaveLength(0);
  });

  it('the ERP refusing leaves everything local as it was', async () => {
    erp.script('POST', '/terminals/device-reset', { status: 403, body: { message: 'Reset não autorizado' } });
    await resetAsNew(context, 'Troca de loja', phrase());
    expect(context.current.error).toBe('Reset não autorizado');
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBe('terminal-1');
    expect(context.holders.apiClient?.authenticated).toBe(true);
  });

  it('once the host has reset, a later failure shows the archive notice and reloads the page', async () => {
    let loads = 0;
    context.store = {
      ...localStore,
      loadBootstrap: () => (++loads === 1 ? Promise.reject(new Error('banco ocupado')) : localStore.loadBootstrap()),
    };
    await resetAsNew(context, 'Troca de loja', phrase());
    expect(context.alerts).toHaveLength(1);
    expect(context.alerts[0]).toMatch(/^Dispositivo resetado com segurança\. 0 operação\(ões\)/);
    expect(context.reloads).toBe(1);
    expect(context.current.error).toBe('');
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBeUndefined();
  });
});
