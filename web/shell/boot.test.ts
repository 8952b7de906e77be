// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The boot against the fake ERP over real HTTP and the browser-storage store:
// which screen a stored session and terminal lead to, and when a failed
// renewal may still start offline.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR, snapshotOf } from '../test/fake-erp/seed.mjs';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE } from '../pos/offline/offlineCatalogue';
import { createSnapshotCatalogue, type SnapshotCatalogue } from '../pos/offline/snapshotCatalogue';
import { boot } from './boot';
import { makeTestContext, seedLocalStore, storedSession, type TestContext } from './testing/shellTestContext';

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

/** A store whose read of the stored snapshot answers the text stored now, once the test releases it. */
async function heldStoredRead() {
  const stored = await localStore.getSyncSnapshot();
  let release = () => undefined as void;
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  const store = { ...localStore, getSyncSnapshot: () => gate.then(() => stored) };
  return { store, release };
}

/** A catalogue that records every adoption's outcome. */
function watchedCatalogue() {
  const catalogue = createSnapshotCatalogue();
  const adoptions: boolean[] = [];
  const watched: SnapshotCatalogue = {
    load: (source, origin) => catalogue.load(source, origin),
    fetchAnswer: (url, init) => catalogue.fetchAnswer(url, init),
    storedForm: (header, host) => catalogue.storedForm(header, host),
    discard: (header) => catalogue.discard(header),
    watchProgress: (listener) => catalogue.watchProgress(listener),
    catalogueOf: (header) => catalogue.catalogueOf(header),
    adopt: (header) => {
      const taken = catalogue.adopt(header);
      adoptions.push(taken);
      return taken;
    },
  };
  return { catalogue: watched, adoptions };
}

/** Notes when the renewal of the client the boot makes has failed. */
function noteFailedRenewal(context: TestContext): () => boolean {
  let failed = false;
  const make = context.makeClient;
  context.makeClient = (baseUrl, device) => {
    const client = make(baseUrl, device);
    const refresh = client.refresh.bind(client);
    client.refresh = () =>
      refresh().catch((failure: unknown) => {
        failed = true;
        throw failure;
      });
    return client;
  };
  return () => failed;
}

/** Whether the promise has settled by the time the page has nothing else to do. */
async function settled(promise: Promise<unknown>): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  await new Promise((resolve) => setTimeout(resolve, 0));
  return done;
}

async function storeSnapshot(generatedAt: string): Promise<void> {
  await localStore.saveSyncSnapshot('terminal-1', { text: JSON.stringify({ ...snapshotOf(erp.state, 'terminal-1'), generatedAt }) });
}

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
      store: { ...localStore, saveTerminalConfiguration: () => Promise.reject(new Error(refusal)) },
    });
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
    expect(context.current.error).toBe(refusal);
  });

  it('shows the sign-in screen without waiting for the stored snapshot, which is put in use once read', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true });
    await storeSnapshot('2026-01-01T00:00:00.000Z');
    const { store, release } = await heldStoredRead();
    const context = makeTestContext({ store });
    await boot(context);
    expect(context.current.screen).toBe('LOGIN');
    expect(context.current.snapshot).toBeUndefined();
    release();
    await expect.poll(() => context.current.snapshot?.generatedAt).toBe('2026-01-01T00:00:00.000Z');
    expect(context.current.snapshot?.productCount).toBe(2);
    expect(context.current.snapshot).not.toHaveProperty('products');
  });

  it('an offline start waits for the stored snapshot, and sells from it', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    await storeSnapshot('2026-01-01T00:00:00.000Z');
    erp.fail('unreachable');
    const { store, release } = await heldStoredRead();
    const context = makeTestContext({ store });
    const renewalFailed = noteFailedRenewal(context);
    const booting = boot(context);
    await expect.poll(renewalFailed).toBe(true);
    expect(await settled(booting)).toBe(false);
    expect(context.current.screen).toBe('BOOT');
    release();
    await booting;
    expect(context.current).toMatchObject({ screen: 'WORKSPACE', connectivity: 'OFFLINE' });
    expect(context.current.snapshot?.generatedAt).toBe('2026-01-01T00:00:00.000Z');
    const found = await context.catalogue.catalogueOf(context.current.snapshot).lookUp('7890000000017', '7890000000017');
    expect(found.exact?.product.name).toBe('Café torrado 500 g');
  });

  it('a stored snapshot read after the fresh download does not replace it', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(past()) });
    await withRenewalCookie();
    await bindFakeTerminalToThisDevice();
    await storeSnapshot('2026-01-01T00:00:00.000Z');
    const { store, release } = await heldStoredRead();
    const { catalogue, adoptions } = watchedCatalogue();
    const context = makeTestContext({ store, catalogue });
    await boot(context);
    expect(context.current.screen).toBe('WORKSPACE');
    const fresh = context.current.snapshot;
    expect(fresh?.generatedAt).not.toBe('2026-01-01T00:00:00.000Z');
    release();
    await expect.poll(() => adoptions).toEqual([true, false]);
    expect(context.current.snapshot).toBe(fresh);
    const found = await context.catalogue.catalogueOf(context.current.snapshot).lookUp('café', 'café');
    const rows = await found.list.rows(0, found.list.count);
    expect(rows.map((row) => row.name)).toEqual(['Café torrado 500 g']);
  });

  it('an offline start whose stored snapshot cannot be read ends on the sign-in screen with the text', async () => {
    await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
    erp.fail('unreachable');
    const context = makeTestContext({ store: { ...localStore, getSyncSnapshot: async () => ({ text: '{"products": 3}' }) } });
    await boot(context);
    expect(context.current).toMatchObject({ screen: 'LOGIN', user: undefined, error: STORED_SNAPSHOT_UNREADABLE_MESSAGE });
  });

  it('a local store that cannot start stays on the loading screen with its text', async () => {
    const context = makeTestContext({
      store: { ...localStore, loadBootstrap: () => Promise.reject(new Error('banco corrompido')) },
    });
    await boot(context);
    expect(context.current.bootstrapResult).toBeUndefined();
    expect(context.current.error).toBe('banco corrompido');
  });
});
