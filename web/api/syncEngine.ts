// Pushes the local outbox to the ERP in batches and records the server's
// verdict on each event: backoff with jitter for retryable verdicts, a dead
// letter after the last attempt, conflicts that may not be retried parked.
// The engine is pure over its two seams (store and transport), so it is
// tested without timers or network.

import type { SnapshotHeader } from '../native/snapshotRecords';
import type { SyncEvent } from '../native/types';
import { failureText } from './failureText';
import type { SyncEventResult } from './syncRecords';

const SYNC_BATCH_SIZE = 50;
const SYNC_MAX_ATTEMPTS = 10;
const SYNC_CONFLICT_PARKED_UNTIL = '9999-12-31T23:59:59.999Z';
const BACKOFF_BASE_MS = 1000;
const BACKOFF_MAX_EXPONENT = 10;
const BACKOFF_CAP_MS = 900000;

const PARTIAL_ACK_MESSAGE = 'Servidor não confirmou este evento do lote';
const SERVER_UNAVAILABLE_MESSAGE = 'Servidor indisponível';
const QUEUE_UNREADABLE_MESSAGE = 'Falha ao ler a fila local';

export interface SyncMetrics {
  running: boolean;
  sent: number;
  applied: number;
  failed: number;
  lastRunAt?: string;
  lastError?: string;
}

export interface SyncStore {
  due(limit: number): Promise<SyncEvent[]>;
  complete(event: SyncEvent, result: SyncEventResult, nextAttemptAt?: string): Promise<void>;
  /**
   * Stores the snapshot the ERP sent, read and checked already into the
   * header given (null for an empty answer), and answers that header.
   */
  saveSnapshot(header: SnapshotHeader | null): Promise<SnapshotHeader>;
}

export interface SyncTransport {
  /** The verdicts; undefined when the answer holds no results list, which fails the push. */
  send(events: SyncEvent[]): Promise<SyncEventResult[] | undefined>;
  /**
   * The terminal's snapshot from the ERP, read and checked where its text is
   * kept (the offline catalogue's worker): its header; null for an empty answer.
   */
  bootstrap(): Promise<SnapshotHeader | null>;
}

type RandomSource = () => number;

/** Retry delay in whole milliseconds for an event with `attempts` outcomes recorded before this one. */
function syncBackoffDelay(attempts: number, random: RandomSource = Math.random): number {
  const exponent = Math.min(BACKOFF_MAX_EXPONENT, Math.max(0, attempts));
  const base = Math.min(BACKOFF_CAP_MS, BACKOFF_BASE_MS * 2 ** exponent);
  return Math.round(base * (0.75 + random() * 0.5));
}

function retryResult(event: SyncEvent, conflictCode: string, message: string): SyncEventResult {
  return { eventId: event.eventId, status: 'RETRY', retryable: true, conflictCode, message };
}

export class SyncEngine {
  private metrics: SyncMetrics = { running: false, sent: 0, applied: 0, failed: 0 };
  private running = false;

  constructor(
    private readonly store: SyncStore,
    private readonly transport: SyncTransport,
    private readonly notify: (metrics: SyncMetrics) => void = () => {},
    private readonly random: RandomSource = Math.random,
  ) {}

  currentMetrics(): SyncMetrics {
    return { ...this.metrics };
  }

  async runOnce(): Promise<SyncMetrics> {
    if (this.running) return this.currentMetrics();
    this.running = true;
    this.patch({ running: true, lastRunAt: new Date().toISOString(), lastError: undefined });

    let events: SyncEvent[];
    try {
      events = await this.store.due(SYNC_BATCH_SIZE);
    } catch (failure) {
      this.running = false;
      this.patch({ running: false, lastError: failureText(failure, QUEUE_UNREADABLE_MESSAGE) });
      throw failure;
    }

    if (events.length === 0) {
      this.running = false;
      this.patch({ running: false });
      return this.currentMetrics();
    }

    this.patch({ sent: this.metrics.sent + events.length });
    // Batch positions whose verdict is already in the store: the failure step
    // must not record them again (a SYNCED event would fall back to FAILED).
    const recorded = new Set<number>();
    try {
      try {
        const results = await this.transport.send(events);
        if (!Array.isArray(results)) throw new Error(SERVER_UNAVAILABLE_MESSAGE);
        const byEventId = new Map<string, SyncEventResult>();
        for (const result of results) {
          if (result !== null && typeof result === 'object' && typeof result.eventId === 'string') {
            byEventId.set(result.eventId, result);
          }
        }
        for (const [position, event] of events.entries()) {
          const result = byEventId.get(event.eventId) ?? retryResult(event, 'PARTIAL_ACK', PARTIAL_ACK_MESSAGE);
          await this.persistResult(event, result);
          recorded.add(position);
        }
      } catch (failure) {
        const message = failureText(failure, SERVER_UNAVAILABLE_MESSAGE);
        for (const [position, event] of events.entries()) {
          if (recorded.has(position)) continue;
          await this.persistResult(event, retryResult(event, 'SERVER_UNAVAILABLE', message));
        }
        this.patch({ lastError: message });
      }
    } finally {
      this.running = false;
      this.patch({ running: false });
    }
    return this.currentMetrics();
  }

  async refreshSnapshot(): Promise<SnapshotHeader> {
    return this.store.saveSnapshot(await this.transport.bootstrap());
  }

  async persistResult(event: SyncEvent, result: SyncEventResult): Promise<void> {
    const attempts = event.attempts ?? 0;
    let final = result;
    if (result.retryable === true && attempts + 1 >= SYNC_MAX_ATTEMPTS) {
      final = {
        ...result,
        status: 'REJECTED',
        retryable: false,
        conflictCode: 'MAX_ATTEMPTS',
        message: `Dead-letter após ${SYNC_MAX_ATTEMPTS} tentativas: ${result.message ?? ''}`,
      };
    }

    let nextAttemptAt: string | undefined;
    if (final.retryable === true) {
      nextAttemptAt = new Date(Date.now() + syncBackoffDelay(attempts, this.random)).toISOString();
    } else if (final.status === 'CONFLICT') {
      nextAttemptAt = SYNC_CONFLICT_PARKED_UNTIL;
    }

    await this.store.complete(event, final, nextAttemptAt);

    if (final.status === 'APPLIED' || final.status === 'DUPLICATE') {
      this.patch({ applied: this.metrics.applied + 1 });
    } else {
      this.patch({ failed: this.metrics.failed + 1, lastError: final.message ?? undefined });
    }
  }

  private patch(changes: Partial<SyncMetrics>): void {
    const next: SyncMetrics = { ...this.metrics, ...changes };
    if (next.lastError === undefined) delete next.lastError;
    this.metrics = next;
    this.notify({ ...next });
  }
}
