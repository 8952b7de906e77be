import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SyncEvent } from '../native/types';
import {
  SyncEngine,
  type SyncMetrics,
  type SyncStore,
  type SyncTransport,
} from './syncEngine';
import type { SnapshotHeader } from '../native/snapshotRecords';
import type { SyncEventResult } from './syncRecords';

const NOW = Date.parse('2026-03-01T12:00:00.000Z');
const fixedRandom = () => 0.5; // jitter factor exactly 1
const PARKED_UNTIL = '9999-12-31T23:59:59.999Z';

function outboxEvent(n: number, attempts = 0): SyncEvent {
  return {
    eventId: `event-${n}`,
    aggregateId: `sale-${n}`,
    aggregateType: 'Sale',
    eventType: 'SALE_COMPLETED',
    payload: {},
    tenantId: 't',
    companyId: 'c',
    businessUnitId: 'b',
    terminalId: 'terminal-1',
    userId: 'u',
    deviceId: 'd',
    occurredAt: '2026-03-01T11:00:00.000Z',
    createdAt: '2026-03-01T11:00:00.000Z',
    idempotencyKey: `key-${n}`,
    sequence: n,
    attempts,
    status: 'PENDING',
  };
}

interface Recorded {
  eventId: string;
  result: SyncEventResult;
  nextAttemptAt: string | undefined;
}

const HEADER = { terminalId: 'terminal-1', productCount: 0 } as SnapshotHeader;

/** An in-memory store: the due list it is given, and every outcome recorded. */
function fakeStore(due: SyncEvent[] = []) {
  const recorded: Recorded[] = [];
  const snapshots: (SnapshotHeader | null)[] = [];
  const store = {
    due: vi.fn<SyncStore['due']>(async () => due),
    complete: vi.fn<SyncStore['complete']>(async (event, result, nextAttemptAt) => {
      recorded.push({ eventId: event.eventId, result, nextAttemptAt });
    }),
    saveSnapshot: vi.fn<SyncStore['saveSnapshot']>(async (header) => {
      snapshots.push(header);
      return header ?? HEADER;
    }),
  };
  return { store, recorded, snapshots };
}

function transportAnswering(send: SyncTransport['send']): SyncTransport & { send: ReturnType<typeof vi.fn> } {
  return {
    send: vi.fn(send),
    bootstrap: vi.fn(async () => HEADER),
  };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the delay before a retry', () => {
  /** When the engine records a retryable verdict on an event with so many attempts, under that random source. */
  async function retryAt(attempts: number, random: number): Promise<string | undefined> {
    const { store, recorded } = fakeStore();
    await new SyncEngine(store, transportAnswering(async () => []), undefined, () => random).persistResult(outboxEvent(1, attempts), {
      eventId: 'event-1',
      status: 'RETRY',
      retryable: true,
    });
    return recorded[0].nextAttemptAt;
  }

  it.each([
    [0, 0, 750],
    [0, 0.5, 1000],
    [0, 0.999999, 1250],
    [1, 0.5, 2000],
    [8, 0.5, 256000],
    [8, 0, 192000],
  ])('attempts %i with random %f gives %i ms', async (attempts, random, delay) => {
    expect(await retryAt(attempts, random)).toBe(new Date(NOW + delay).toISOString());
  });

  it('rounds halves upwards', async () => {
    // 1000 * (0.75 + 0.001 * 0.5) = 750.5
    expect(await retryAt(0, 0.001)).toBe(new Date(NOW + 751).toISOString());
  });
});

describe('runOnce', () => {
  it('with an empty outbox notes the run and sends nothing', async () => {
    const { store } = fakeStore([]);
    const transport = transportAnswering(async () => []);
    const engine = new SyncEngine(store, transport);
    const metrics = await engine.runOnce();
    expect(transport.send).not.toHaveBeenCalled();
    expect(store.due).toHaveBeenCalledWith(50);
    expect(metrics).toEqual({ running: false, sent: 0, applied: 0, failed: 0, lastRunAt: '2026-03-01T12:00:00.000Z' });
  });

  it('records the verdicts in batch order, with backoff, parking and counters', async () => {
    const events = [1, 2, 3, 4, 5].map((n) => outboxEvent(n));
    const { store, recorded } = fakeStore(events);
    const transport = transportAnswering(async () => [
      { eventId: 'event-5', status: 'CONFLICT', retryable: true, conflictCode: 'OUT_OF_ORDER', message: 'espera' },
      { eventId: 'event-1', status: 'APPLIED' },
      { eventId: 'event-3', status: 'REJECTED', message: 'inválido' },
      { eventId: 'event-2', status: 'DUPLICATE', retryable: false },
      { eventId: 'event-4', status: 'CONFLICT', conflictCode: 'STOCK', message: 'conflito' },
      { eventId: 'stranger', status: 'APPLIED' },
    ]);
    const notified: SyncMetrics[] = [];
    const engine = new SyncEngine(store, transport, (metrics) => notified.push(metrics), fixedRandom);

    const metrics = await engine.runOnce();

    expect(recorded.map((entry) => entry.eventId)).toEqual(['event-1', 'event-2', 'event-3', 'event-4', 'event-5']);
    expect(recorded.map((entry) => entry.nextAttemptAt)).toEqual([
      undefined,
      undefined,
      undefined,
      PARKED_UNTIL,
      '2026-03-01T12:00:01.000Z',
    ]);
    expect(metrics).toEqual({
      running: false,
      sent: 5,
      applied: 2,
      failed: 3,
      lastRunAt: '2026-03-01T12:00:00.000Z',
      lastError: 'espera',
    });
    expect(notified[0]).toMatchObject({ running: true });
    expect(notified.at(-1)).toEqual(metrics);
  });

  it('records only the later entry of an event listed twice, once', async () => {
    const { store, recorded } = fakeStore([outboxEvent(1)]);
    const transport = transportAnswering(async () => [
      { eventId: 'event-1', status: 'REJECTED', message: 'primeiro' },
      { eventId: 'event-1', status: 'APPLIED' },
    ]);
    await new SyncEngine(store, transport).runOnce();
    expect(recorded).toEqual([{ eventId: 'event-1', result: { eventId: 'event-1', status: 'APPLIED' }, nextAttemptAt: undefined }]);
  });

  it('records an event the answer leaves out as PARTIAL_ACK with backoff', async () => {
    const { store, recorded } = fakeStore([outboxEvent(1), outboxEvent(2, 8)]);
    const transport = transportAnswering(async () => [{ eventId: 'event-1', status: 'APPLIED' }]);
    const metrics = await new SyncEngine(store, transport, undefined, fixedRandom).runOnce();
    expect(recorded[1]).toEqual({
      eventId: 'event-2',
      result: {
        eventId: 'event-2',
        status: 'RETRY',
        retryable: true,
        conflictCode: 'PARTIAL_ACK',
        message: 'Servidor não confirmou este evento do lote',
      },
      nextAttemptAt: new Date(NOW + 256000).toISOString(),
    });
    expect(metrics).toMatchObject({ applied: 1, failed: 1, lastError: 'Servidor não confirmou este evento do lote' });
  });

  it('turns a retryable verdict on the 10th attempt into a dead letter', async () => {
    const { store, recorded } = fakeStore([outboxEvent(1, 9), outboxEvent(2, 9), outboxEvent(3, 8)]);
    const transport = transportAnswering(async () => [
      { eventId: 'event-1', status: 'CONFLICT', retryable: true, conflictCode: 'LOCK', message: 'ocupado', extra: 'kept' },
      { eventId: 'event-2', status: 'CONFLICT', retryable: false, conflictCode: 'STOCK' },
      { eventId: 'event-3', status: 'RETRY', retryable: true },
    ]);
    await new SyncEngine(store, transport, undefined, fixedRandom).runOnce();
    expect(recorded[0]).toEqual({
      eventId: 'event-1',
      result: {
        eventId: 'event-1',
        status: 'REJECTED',
        retryable: false,
        conflictCode: 'MAX_ATTEMPTS',
        message: 'Dead-letter após 10 tentativas: ocupado',
        extra: 'kept',
      },
      nextAttemptAt: undefined,
    });
    // A conflict that may not be retried is parked, not dead, whatever its attempts.
    expect(recorded[1].nextAttemptAt).toBe(PARKED_UNTIL);
    expect(recorded[1].result.status).toBe('CONFLICT');
    // The 9th attempt still gets a delay: 1000 ms * 2^8.
    expect(recorded[2].nextAttemptAt).toBe(new Date(NOW + 256000).toISOString());
  });

  it('writes an empty message into the dead letter when the verdict has none', async () => {
    const { store, recorded } = fakeStore([outboxEvent(1, 12)]);
    const transport = transportAnswering(async () => [{ eventId: 'event-1', status: 'RETRY', retryable: true }]);
    await new SyncEngine(store, transport).runOnce();
    expect(recorded[0].result.message).toBe('Dead-letter após 10 tentativas: ');
  });

  it.each([
    ['the request fails', () => Promise.reject(new Error('Failed to fetch')), 'Failed to fetch'],
    ['the host refuses', () => Promise.reject(new Error('recusado')), 'recusado'],
    ['the failure carries no text', () => Promise.reject(new Error('')), 'Servidor indisponível'],
    ['the answer has no results list', () => Promise.resolve(undefined as never), 'Servidor indisponível'],
  ])('records the whole batch as SERVER_UNAVAILABLE when %s', async (_name, send, message) => {
    const { store, recorded } = fakeStore([outboxEvent(1), outboxEvent(2, 9)]);
    const transport = transportAnswering(send);
    const metrics = await new SyncEngine(store, transport, undefined, fixedRandom).runOnce();
    expect(recorded.map((entry) => [entry.eventId, entry.result.status, entry.result.conflictCode, entry.result.message])).toEqual([
      ['event-1', 'RETRY', 'SERVER_UNAVAILABLE', message],
      ['event-2', 'REJECTED', 'MAX_ATTEMPTS', `Dead-letter após 10 tentativas: ${message}`],
    ]);
    expect(recorded[0].nextAttemptAt).toBe('2026-03-01T12:00:01.000Z');
    expect(metrics).toMatchObject({ running: false, sent: 2, failed: 2, lastError: message });
  });

  it('does not record again the events already recorded when a later recording fails', async () => {
    const events = [outboxEvent(1), outboxEvent(2), outboxEvent(3)];
    const { store, recorded } = fakeStore(events);
    let calls = 0;
    store.complete.mockImplementation(async (event, result, nextAttemptAt) => {
      calls += 1;
      if (calls === 2) throw new Error('database is locked');
      recorded.push({ eventId: event.eventId, result, nextAttemptAt });
    });
    const transport = transportAnswering(async () => events.map((event) => ({ eventId: event.eventId, status: 'APPLIED' })));
    const metrics = await new SyncEngine(store, transport, undefined, fixedRandom).runOnce();
    expect(recorded.map((entry) => [entry.eventId, entry.result.status])).toEqual([
      ['event-1', 'APPLIED'],
      ['event-2', 'RETRY'],
      ['event-3', 'RETRY'],
    ]);
    expect(recorded[1].result).toMatchObject({ conflictCode: 'SERVER_UNAVAILABLE', message: 'database is locked' });
    expect(metrics).toMatchObject({ applied: 1, failed: 2, lastError: 'database is locked' });
  });

  it('fails the run when the failure step cannot record either', async () => {
    const { store } = fakeStore([outboxEvent(1)]);
    store.complete.mockRejectedValue(new Error('disk I/O error'));
    const transport = transportAnswering(async () => [{ eventId: 'event-1', status: 'APPLIED' }]);
    const engine = new SyncEngine(store, transport);
    await expect(engine.runOnce()).rejects.toThrow('disk I/O error');
    expect(engine.currentMetrics().running).toBe(false);
  });

  it.each([
    ['an error', new Error('no such table: sync_events'), 'no such table: sync_events'],
    ['a refusal of the host', new Error('poisoned lock: another task failed inside'), 'poisoned lock: another task failed inside'],
    ['nothing usable', {}, 'Falha ao ler a fila local'],
  ])('fails when the due list cannot be read (%s)', async (_name, failure, message) => {
    const { store } = fakeStore();
    store.due.mockRejectedValue(failure);
    const transport = transportAnswering(async () => []);
    const engine = new SyncEngine(store, transport);
    await expect(engine.runOnce()).rejects.toBe(failure);
    expect(engine.currentMetrics()).toMatchObject({ running: false, lastError: message });
    expect(transport.send).not.toHaveBeenCalled();
  });

  it('does not start a second run while one is in progress, and clears lastError at a new run', async () => {
    const { store } = fakeStore([outboxEvent(1)]);
    let release!: (results: SyncEventResult[]) => void;
    const transport = transportAnswering(() => new Promise((resolve) => (release = resolve)));
    const engine = new SyncEngine(store, transport);
    const first = engine.runOnce();
    await vi.waitFor(() => expect(transport.send).toHaveBeenCalledOnce());
    const second = await engine.runOnce();
    expect(second.running).toBe(true);
    release([{ eventId: 'event-1', status: 'REJECTED', message: 'não' }]);
    expect((await first).lastError).toBe('não');
    store.due.mockResolvedValue([]);
    expect((await engine.runOnce()).lastError).toBeUndefined();
    expect(transport.send).toHaveBeenCalledOnce();
  });
});

describe('refreshSnapshot', () => {
  it('stores the snapshot the transport gives, answers what the store kept, and passes failures on', async () => {
    const { store, snapshots } = fakeStore();
    const transport = transportAnswering(async () => []);
    const engine = new SyncEngine(store, transport);
    await expect(engine.refreshSnapshot()).resolves.toEqual({ terminalId: 'terminal-1', productCount: 0 });
    expect(snapshots).toEqual([HEADER]);
    vi.mocked(transport.bootstrap).mockRejectedValueOnce(new Error('Terminal não encontrado'));
    await expect(engine.refreshSnapshot()).rejects.toThrow('Terminal não encontrado');
    expect(engine.currentMetrics()).toEqual({ running: false, sent: 0, applied: 0, failed: 0 });
  });
});
