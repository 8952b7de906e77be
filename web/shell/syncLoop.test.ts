// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The synchronisation loop: its ticks against the fake ERP over real HTTP
// and the browser-storage store, and its timing (5 s between ticks, 60 s
// for a hung request, stops) with fake timers over a client that is told
// what to answer.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CentralApiClient } from '../api/centralApiClient';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { signIn } from './session';
import { removedByErpReason, startSyncLoop, SYNC_REQUEST_TIMEOUT_ERROR, syncLoopWanted } from './syncLoop';
import { applyChange } from './shellState';
import { makeTestContext, seedLocalStore, type TestContext } from './testing/shellTestContext';

let context: TestContext;
let stop: (() => void) | undefined;

async function enqueue(id: string): Promise<void> {
  const now = new Date().toISOString();
  await localStore.enqueueSyncEvent({
    eventId: id, aggregateId: `cash-${id}`, aggregateType: 'CashSession', eventType: 'CASH_OPENED', payload: {},
    tenantId: 'tenant-1', companyId: 'company-1', businessUnitId: 'unit-1', terminalId: 'terminal-1', userId: 'user-1',
    deviceId: 'device', occurredAt: now, createdAt: now, idempotencyKey: `key-${id}`,
  });
}

const logMessages = async () => (await localStore.listLocalLogs(100)).map((entry) => [entry.level, entry.message, entry.contextJson]);

afterEach(() => {
  stop?.();
  stop = undefined;
  vi.useRealTimers();
});

describe('a tick against the fake ERP', () => {
  let erp: FakeErp;

  beforeEach(async () => {
    erp = await startFakeErp();
    await seedLocalStore(erp.baseUrl, { terminal: true });
    context = makeTestContext();
    await boot(context);
    erp.state.businessUnits[0].terminals[0].deviceId = context.current.bootstrapResult?.device.deviceId ?? null;
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    expect(syncLoopWanted(context.current, context.holders.apiClient)).toBe(true);
  });
  afterEach(async () => {
    await erp.close();
  });

  const run = () => {
    stop = startSyncLoop(context, context.holders.apiClient!, 'terminal-1');
  };

  it('delivers the due events, reloads the counters and the failed list, and leaves a fresh snapshot alone', async () => {
    await enqueue('e1');
    await enqueue('e2');
    applyChange(context, { sync: { pending: 2, failed: 0, deadLetter: 0 } });
    run();
    await expect.poll(() => context.current.sync.pending).toBe(0);
    expect(erp.state.sync.received.map((event: { eventId: string }) => event.eventId)).toEqual(['e1', 'e2']);
    expect(context.current.syncMetrics).toMatchObject({ sent: 2, applied: 2, failed: 0, running: false });
    expect(context.current.failures).toEqual([]);
    // The sign-in saved the snapshot moments ago.
    expect(erp.requestsTo('GET', '/sync/bootstrap/terminal-1')).toHaveLength(1);
  });

  it('fetches a snapshot older than 300000 ms', async () => {
    context.holders.lastSnapshotSaveAt = Date.now() - 300_001;
    run();
    await expect.poll(() => erp.requestsTo('GET', '/sync/bootstrap/terminal-1').length).toBe(2);
    await expect.poll(() => context.holders.lastSnapshotSaveAt).toBeGreaterThan(Date.now() - 10_000);
  });

  it('releases a terminal whose snapshot the ERP no longer has', async () => {
    context.holders.lastSnapshotSaveAt = 0;
    erp.script('GET', '/sync/bootstrap/terminal-1', { status: 404, body: { message: 'Terminal Não Encontrado' } });
    run();
    await expect.poll(() => context.current.screen).toBe('SETUP');
    expect(context.current.notice).toBe(removedByErpReason('Caixa 1'));
    expect(await logMessages()).not.toContainEqual(expect.arrayContaining(['Ciclo de sincronização não concluído']));
  });

  it('a 404 naming the terminal on the batch request records the batch and releases nothing', async () => {
    await enqueue('e1');
    erp.script('POST', '/sync/events', { status: 404, body: { message: 'terminal não encontrado' } });
    run();
    await expect.poll(async () => (await localStore.getSyncStatus()).failed).toBe(1);
    expect(context.current.screen).toBe('WORKSPACE');
  });

  it('a renewed user without a tenant is not kept: the token goes, nothing is sent, the tick is logged', async () => {
    await enqueue('e1');
    context.holders.apiClient!.forgetAccessToken();
    erp.state.users[0].tenantId = '';
    run();
    await expect.poll(logMessages).toContainEqual([
      'WARN',
      'Ciclo de sincronização não concluído',
      JSON.stringify({ error: 'PDV exige usuário vinculado a uma organização' }),
    ]);
    expect(context.holders.apiClient!.authenticated).toBe(false);
    expect(erp.requestsTo('POST', '/sync/events')).toHaveLength(0);
    expect(context.holders.syncInFlight).toBe(false);
  });
});

describe('timing', () => {
  type Answer<T> = () => Promise<T>;
  const never = <T>() => new Promise<T>(() => {});

  function stubClient(answers: { refresh?: Answer<unknown>; syncEvents?: Answer<unknown>; syncBootstrap?: Answer<string> }) {
    const calls = { refresh: 0, syncEvents: 0, syncBootstrap: 0 };
    let token = true;
    const client = {
      get authenticated() {
        return token;
      },
      forgetAccessToken: () => (token = false),
      refresh: () => {
        calls.refresh += 1;
        return (answers.refresh ?? never)().then((answer) => ((token = true), answer));
      },
      syncEvents: () => {
        calls.syncEvents += 1;
        return (answers.syncEvents ?? (async () => ({ results: [] })))();
      },
      // The ERP's text, read into the catalogue as the worker's own fetch would.
      syncBootstrap: async () => {
        calls.syncBootstrap += 1;
        const text = await (answers.syncBootstrap ?? (async () => '{"terminalId":"t","products":[]}'))();
        return (await context.catalogue.load({ text }, 'answer')) ?? null;
      },
    };
    return { client: client as unknown as CentralApiClient & { forgetAccessToken(): void }, calls, dropToken: () => (token = false) };
  }

  beforeEach(async () => {
    vi.useFakeTimers();
    await seedLocalStore('http://erp.invalid/api', { terminal: true });
    context = makeTestContext();
    applyChange(context, { bootstrapResult: await localStore.loadBootstrap(), screen: 'WORKSPACE', connectivity: 'ONLINE' });
    context.holders.lastSnapshotSaveAt = Date.now();
  });

  it('abandons a batch request after 60 s, records the batch for a retry and ticks again 5 s later', async () => {
    await enqueue('e1');
    const { client, calls } = stubClient({ syncEvents: never });
    stop = startSyncLoop(context, client, 'terminal-1');
    await vi.advanceTimersByTimeAsync(59_000);
    expect(context.holders.syncInFlight).toBe(true);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(context.holders.syncInFlight).toBe(false);
    const [failed] = await localStore.listFailedSyncEvents(10);
    expect(failed).toMatchObject({ status: 'FAILED', conflictCode: 'SERVER_UNAVAILABLE', lastError: SYNC_REQUEST_TIMEOUT_ERROR });
    await localStore.retrySyncEvent('e1');
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.syncEvents).toBe(2);
  });

  it.each([
    ['renewal', { refresh: never }, 'refresh' as const],
    ['snapshot request', { syncBootstrap: never }, 'syncBootstrap' as const],
  ])('a hung %s fails the tick after 60 s and the next tick asks again', async (_case, answers, call) => {
    const { client, calls, dropToken } = stubClient(answers);
    if (call === 'refresh') dropToken();
    else context.holders.lastSnapshotSaveAt = 0;
    stop = startSyncLoop(context, client, 'terminal-1');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(context.holders.syncInFlight).toBe(false);
    expect(await logMessages()).toContainEqual([
      'WARN',
      'Ciclo de sincronização não concluído',
      JSON.stringify({ error: SYNC_REQUEST_TIMEOUT_ERROR }),
    ]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls[call]).toBe(2);
  });

  it('a stop during a run lets the batch finish but changes no shell state, and no tick follows', async () => {
    await enqueue('e1');
    let answer: (value: unknown) => void = () => {};
    const { client, calls } = stubClient({
      syncEvents: () => new Promise((resolve) => (answer = resolve)),
      syncBootstrap: async () => '{"terminalId":"terminal-1"}',
    });
    context.holders.lastSnapshotSaveAt = 0;
    stop = startSyncLoop(context, client, 'terminal-1');
    await vi.advanceTimersByTimeAsync(10);
    const metricsAtStop = context.current.syncMetrics;
    stop();
    answer({ results: [{ eventId: 'e1', status: 'APPLIED', retryable: false }] });
    await vi.advanceTimersByTimeAsync(30_000);
    expect((await localStore.getSyncStatus()).pending).toBe(0);
    expect(context.current.syncMetrics).toBe(metricsAtStop);
    expect(context.current.snapshot).toBeUndefined();
    expect(context.current.sync.pending).toBe(0);
    expect(calls.syncBootstrap).toBe(0);
    expect(calls.syncEvents).toBe(1);
    expect(context.holders.syncInFlight).toBe(false);
  });

  it('a tick of a new loop does nothing while a stopped loop\'s tick is still in flight', async () => {
    await enqueue('e1');
    let answer: (value: unknown) => void = () => {};
    const first = stubClient({ syncEvents: () => new Promise((resolve) => (answer = resolve)) });
    const stopFirst = startSyncLoop(context, first.client, 'terminal-1');
    await vi.advanceTimersByTimeAsync(10);
    stopFirst();
    const second = stubClient({});
    stop = startSyncLoop(context, second.client, 'terminal-1');
    await vi.advanceTimersByTimeAsync(10);
    expect(second.calls.syncEvents).toBe(0);
    answer({ results: [] });
    await enqueue('e2');
    await vi.advanceTimersByTimeAsync(5_000);
    expect(second.calls.syncEvents).toBe(1);
  });
});
