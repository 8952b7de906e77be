// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The engine bound to the real client (over HTTP to the fake ERP) and to the
// browser fallback of the local store.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID } from '../test/fake-erp/seed.mjs';
import { readBrowserState } from '../native/browserState';
import { localStore } from '../native/localStore';
import { snapshotHeaderOf, type SyncSnapshot } from '../native/snapshotRecords';
import type { SyncEventInput } from '../native/types';
import { CentralApiClient } from './centralApiClient';
import { SyncEngine } from './syncEngine';
import { centralSyncTransport, localSyncStore } from './syncBindings';

let erp: FakeErp;
let client: CentralApiClient;
let engine: SyncEngine;

function input(n: number): SyncEventInput {
  return {
    eventId: `event-${n}`,
    aggregateId: `cash-${n}`,
    aggregateType: 'CashSession',
    eventType: 'CASH_SUPPLY_RECORDED',
    payload: { amount: n },
    tenantId: 'tenant-1',
    companyId: 'company-1',
    businessUnitId: 'unit-1',
    terminalId: TERMINAL_ID,
    userId: 'user-1',
    deviceId: 'device-1',
    occurredAt: new Date().toISOString(),
    createdAt: new Date().toISOString(),
    idempotencyKey: `key-${n}`,
  };
}

beforeEach(async () => {
  window.localStorage.clear();
  erp = await startFakeErp();
  client = new CentralApiClient(erp.baseUrl, (await localStore.loadBootstrap()).device);
  await client.login(OPERATOR.email, OPERATOR.password);
  engine = new SyncEngine(
    localSyncStore(async (text) => {
      const snapshot = JSON.parse(text ?? 'null') as SyncSnapshot;
      await localStore.saveSyncSnapshotText(snapshot.terminalId, text ?? '');
      return snapshotHeaderOf(snapshot);
    }),
    centralSyncTransport(client, TERMINAL_ID),
    undefined,
    () => 0.5,
  );
});
afterEach(async () => {
  await erp.close();
});

describe('sync engine over the fake ERP', () => {
  it('delivers the outbox in sequence order and empties the counters', async () => {
    for (const n of [1, 2, 3]) await localStore.enqueueSyncEvent(input(n));
    const metrics = await engine.runOnce();
    expect(metrics).toMatchObject({ sent: 3, applied: 3, failed: 0 });
    expect(erp.state.sync.received.map((event: { sequence: number }) => event.sequence)).toEqual([1, 2, 3]);
    expect(await localStore.getSyncStatus()).toMatchObject({ pending: 0, failed: 0, deadLetter: 0 });
    expect(await localStore.getDueSyncEvents()).toEqual([]);
  });

  it('releases an event held OUT_OF_ORDER once the earlier one is applied', async () => {
    for (const n of [1, 2]) await localStore.enqueueSyncEvent(input(n));
    let first = true;
    erp.setSyncVerdict((event) => {
      if (event.eventId === 'event-1' && first) {
        first = false;
        return { status: 'CONFLICT', retryable: true, message: 'bloqueado' };
      }
      if (event.eventId === 'event-2' && !erp.state.sync.byKey.has('key-1')) {
        return { status: 'CONFLICT', retryable: false, conflictCode: 'OUT_OF_ORDER', message: 'aguarde o evento 1' };
      }
      return undefined;
    });
    await engine.runOnce();
    const held = readBrowserState().events;
    expect(held.map((event) => [event.status, event.nextAttemptAt])).toEqual([
      ['FAILED', expect.any(String)],
      ['FAILED', '9999-12-31T23:59:59.999Z'],
    ]);
    erp.setSyncVerdict(null);
    await localStore.retrySyncEvent('event-1');
    await engine.runOnce();
    // event-1 applied; the store put event-2 back to PENDING.
    expect(readBrowserState().events.map((event) => event.status)).toEqual(['SYNCED', 'PENDING']);
    await engine.runOnce();
    expect(readBrowserState().events.map((event) => event.status)).toEqual(['SYNCED', 'SYNCED']);
  });

  it('records the batch as SERVER_UNAVAILABLE with the renewal message when the token cannot be renewed', async () => {
    await localStore.enqueueSyncEvent(input(1));
    erp.expireTokens();
    erp.script('POST', '/auth/refresh', { status: 401, body: { message: 'Sessão expirada. Entre novamente.' } });
    const metrics = await engine.runOnce();
    expect(metrics).toMatchObject({ sent: 1, failed: 1, lastError: 'Sessão expirada. Entre novamente.' });
    const [event] = readBrowserState().events;
    expect(event).toMatchObject({
      status: 'FAILED',
      attempts: 1,
      conflictCode: 'SERVER_UNAVAILABLE',
      lastError: 'Sessão expirada. Entre novamente.',
    });
    expect(client.authenticated).toBe(false);
  });

  it('counts a down server as one attempt with backoff for every event', async () => {
    for (const n of [1, 2]) await localStore.enqueueSyncEvent(input(n));
    erp.fail('serverError', { status: 503, message: 'Manutenção programada' });
    const before = Date.now();
    await engine.runOnce();
    const events = readBrowserState().events;
    expect(events.map((event) => [event.status, event.attempts, event.lastError])).toEqual([
      ['FAILED', 1, 'Manutenção programada'],
      ['FAILED', 1, 'Manutenção programada'],
    ]);
    const due = Date.parse(events[0].nextAttemptAt!);
    expect(due - before).toBeGreaterThanOrEqual(1000);
    expect(await localStore.getDueSyncEvents()).toEqual([]);
  });

  it('refreshes and stores the terminal snapshot as the ERP sent it', async () => {
    const header = await engine.refreshSnapshot();
    expect(header).toMatchObject({ terminalId: TERMINAL_ID, policy: { enabled: true }, productCount: 2 });
    const stored = await localStore.getSyncSnapshot();
    expect(stored?.products).toHaveLength(2);
    expect(stored?.generatedAt).toBe(header.generatedAt);
  });
});
