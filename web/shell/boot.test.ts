// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The boot against the fake ERP over real HTTP and the browser-storage store:
// which screen a stored session and terminal lead to, and when a failed
// renewal may still start offline.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { makeTestContext, seedLocalStore, storedSession } from './testing/shellTestContext';

let erp: FakeErp;
const HOUR = 3600_000;
const future = () => new Date(Date.now() + HOUR).toISOString();
const past = () => new Date(Date.now() - HOUR).toISOString();

/** Signs in once outside the shell, so the window holds the ERP's renewal cookie. */
async function withRenewalCookie(): Promise<void> {
  const device = (await localStore.loadBootstrap()).device;
  await new CentralApiClient(erp.baseUrl, device).login(OPERATOR.email, OPERATOR.password);
}

async function bindFakeTerminalToThisDevice(): Promise<void> {
  erp.state.businessUnits[0].terminals[0].deviceId = (await localStore.loadBootstrap()).device.deviceId;
}

beforeEach(async () => {
  erp = await startFakeErp();
});
afterEach(async () => {
  await erp.close();
});

describe('boot', () => {
  it('ends on the sign-in screen without a stored session, with the client and devices made', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true });
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
    expect(context.current.error).toBe('');
    expect(context.holders.apiClient?.baseUrl).toBe(erp.baseUrl);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(0);
  });

  it('renews a stored session, checks the terminal and downloads its snapshot', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(past()) });
    await withRenewalCookie();
    await bindFakeTerminalToThisDevice();
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('WORKSPACE');
    expect(context.current.connectivity).toBe('ONLINE');
    expect(context.current.user?.name).toBe('Ana Operadora');
    expect(context.current.snapshot?.terminalId).toBe('terminal-1');
    expect(context.holders.lastSnapshotSaveAt).toBeGreaterThan(0);
    expect(context.holders.apiClient?.authenticated).toBe(true);
    expect(erp.requestsTo('GET', '/sync/bootstrap/terminal-1')).toHaveLength(1);
    const stored = (await localStore.loadBootstrap()).session;
    expect(Date.parse(stored?.accessExpiresAt ?? '')).toBeGreaterThan(Date.now());
  });

  it('goes to activation when the renewed operator has no terminal configured', async () => {
    await seedLocalStore(erp.baseUrl, { session: storedSession(future()) });
    await withRenewalCookie();
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('SETUP');
    expect(context.current.companies).toHaveLength(1);
  });

  // A revoked session must not open the workspace; an unreachable ERP may.
  it.each([
    ['401', { status: 401, body: { message: 'Sessão revogada' } }, 'LOGIN'],
    ['403', { status: 403, body: { message: 'Acesso negado' } }, 'LOGIN'],
    ['500', { status: 500, body: { message: 'Erro interno' } }, 'WORKSPACE'],
    ['a dropped connection', { drop: true }, 'WORKSPACE'],
  ])('a renewal answered %s with a usable stored session ends on %s', async (_case, answer, screen) => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    erp.script('POST', '/auth/refresh', answer);
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe(screen);
    expect(context.current.error).toBe('');
    if (screen === 'WORKSPACE') {
      expect(context.current.connectivity).toBe('OFFLINE');
      expect(context.current.user).toEqual({
        id: 'user-1',
        tenantId: 'tenant-1',
        email: 'operador@torvin.test',
        name: 'Ana Operadora',
      });
    } else {
      expect(context.current.user).toBeUndefined();
    }
  });

  it('a 401 after a successful renewal (the organisation refused) also ends on the sign-in screen', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    await withRenewalCookie();
    erp.script('GET', '/companies', { status: 401, body: { message: 'Sessão revogada' } }, { status: 401, body: { message: 'Sessão revogada' } });
    erp.script('POST', '/auth/refresh', { passThrough: true }, { status: 401, body: { message: 'Sessão revogada' } });
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
  });

  it.each([
    ['an expired session and a terminal', { terminal: true, expired: true }],
    ['a usable session without a terminal', { terminal: false, expired: false }],
  ])('an unreachable ERP with %s ends on the sign-in screen', async (_case, { terminal, expired }) => {
    await seedLocalStore(erp.baseUrl, { terminal, session: storedSession(expired ? past() : future()) });
    erp.fail('unreachable');
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
  });

  it('releases a terminal the ERP no longer knows, even with a session usable offline', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    await withRenewalCookie();
    await bindFakeTerminalToThisDevice();
    erp.script('GET', '/sync/bootstrap/terminal-1', { status: 404, body: { message: 'TERMINAL NÃO ENCONTRADO' } });
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('SETUP');
    expect(context.current.notice).toBe('O terminal Caixa 1 foi removido. Selecione um terminal ativo para continuar.');
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBeUndefined();
  });

  it('releases a terminal bound to another device, to recovery while an event waits', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    await withRenewalCookie();
    erp.state.businessUnits[0].terminals[0].deviceId = 'another-device';
    await localStore.enqueueSyncEvent({
      eventId: 'event-1', aggregateId: 'cash-1', aggregateType: 'CashSession', eventType: 'CASH_OPENED', payload: {},
      tenantId: 'tenant-1', companyId: 'company-1', businessUnitId: 'unit-1', terminalId: 'terminal-1', userId: 'user-1',
      deviceId: 'device', occurredAt: future(), createdAt: future(), idempotencyKey: 'key-1',
    });
    const context = makeTestContext();
    await boot(context);
    expect(context.current.screen).toBe('RECOVERY');
    expect(context.current.sync.pending).toBe(1);
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBe('terminal-1');
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry.message).toBe('Troca automática de terminal bloqueada por operações não sincronizadas');
  });

  it('a release the local store refuses ends on the sign-in screen with its text, not on the loading screen', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    await withRenewalCookie();
    await bindFakeTerminalToThisDevice();
    erp.script('GET', '/sync/bootstrap/terminal-1', { status: 404, body: { message: 'Terminal não encontrado' } });
    const refusal = 'Concilie o pagamento Payer pendente antes de trocar o terminal';
    const context = makeTestContext({
      store: { ...localStore, saveTerminalConfiguration: () => Promise.reject(refusal) },
    });
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
    expect(context.current.error).toBe(refusal);
  });

  it('a local store that cannot start stays on the loading screen with its text', async () => {
    const context = makeTestContext({
      store: { ...localStore, loadBootstrap: () => Promise.reject('banco corrompido') },
    });
    await boot(context);
    expect(context.current.bootstrapResult).toBeUndefined();
    expect(context.current.error).toBe('banco corrompido');
  });
});
