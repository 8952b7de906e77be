// The local store's rules when no host is present, kept in the BrowserState.
// Every call reads the state afresh and writes it back whole when it changed
// something, so nothing is cached between calls.

import {
  computeSyncStatus,
  nowIso,
  readBrowserState,
  writeBrowserState,
  type BrowserState,
} from './browserState';
import type { SnapshotForStore, StoredSnapshot } from './snapshotRecords';
import { isSyncSnapshot } from './snapshotShapes';
import {
  TERMINAL_CONTEXT_FIELDS,
  type BootstrapResult,
  type LocalLog,
  type LocalSession,
  type LocalStore,
  type PinApproval,
  type ResetTerminalResult,
  type SyncEvent,
  type SyncEventInput,
  type SyncEventResult,
  type SyncStatus,
  type TerminalConfiguration,
} from './types';

const LOG_CAP = 500;
export const NOT_A_SNAPSHOT_MESSAGE = 'O texto recebido não é um snapshot offline';
/** Only the host takes a text by the token of its upload. */
const UPLOAD_OUTSIDE_HOST_MESSAGE = 'Comando disponível apenas no aplicativo instalado';
const OUTCOMES_THAT_RELEASE = new Set(['APPLIED', 'DUPLICATE', 'REJECTED']);

function update<T>(change: (state: BrowserState) => T): T {
  const state = readBrowserState();
  const result = change(state);
  writeBrowserState(state);
  return result;
}

function storedStatusOf(outcome: string): 'SYNCED' | 'DEAD_LETTER' | 'FAILED' {
  if (outcome === 'APPLIED' || outcome === 'DUPLICATE') return 'SYNCED';
  if (outcome === 'REJECTED') return 'DEAD_LETTER';
  return 'FAILED';
}

function setOrRemove<T extends object, K extends keyof T>(target: T, key: K, value: T[K] | null | undefined): void {
  if (value == null) delete target[key];
  else target[key] = value;
}

function isDueAt(nextAttemptAt: string | null | undefined, now: number): boolean {
  if (nextAttemptAt == null || nextAttemptAt === '') return true;
  const when = Date.parse(nextAttemptAt);
  return !Number.isNaN(when) && when <= now;
}

export const browserFallback: LocalStore = {
  async loadBootstrap(): Promise<BootstrapResult> {
    return readBrowserState().bootstrap;
  },

  async saveTerminalConfiguration(configuration: TerminalConfiguration): Promise<void> {
    update((state) => {
      state.bootstrap.configuration = configuration;
    });
  },

  async saveLocalSession(session: LocalSession): Promise<void> {
    update((state) => {
      state.bootstrap.session = session;
    });
  },

  async clearLocalSession(): Promise<void> {
    update((state) => {
      delete state.bootstrap.session;
    });
  },

  async resetTerminalAsNew(reason: string, confirmation: string): Promise<ResetTerminalResult> {
    const state = readBrowserState();
    const { deviceId } = state.bootstrap.device;
    const suffix = deviceId.slice(-6).toUpperCase();
    if (confirmation.trim().toUpperCase() !== `RESETAR-${suffix}`) {
      throw new Error(`Confirmação inválida. Digite RESETAR-${suffix}`);
    }
    const trimmedReason = reason.trim();
    if ([...trimmedReason].length < 3) {
      throw new Error('Informe um motivo com pelo menos 3 caracteres');
    }
    const resetAt = nowIso();
    const archiveId = `reset-${deviceId}-${Date.now()}`;
    const configuration = state.bootstrap.configuration;
    const previousTerminalId = configuration.terminalId ?? undefined;
    const eventsArchived = state.events.length;

    state.resetArchives = state.resetArchives ?? [];
    state.resetArchives.push({
      id: archiveId,
      reason: trimmedReason,
      events: structuredClone(state.events),
      createdAt: resetAt,
    });
    state.events = [];
    delete state.snapshot;
    delete state.bootstrap.session;
    for (const key of TERMINAL_CONTEXT_FIELDS) delete configuration[key];
    state.bootstrap.sync = { pending: 0, failed: 0, deadLetter: 0 };
    state.logs.unshift({
      id: Date.now(),
      level: 'WARN',
      category: 'device',
      message: 'Terminal resetado como novo',
      contextJson: JSON.stringify({ archiveId, previousTerminalId: previousTerminalId ?? null, eventsArchived, reason }),
      createdAt: resetAt,
    });
    writeBrowserState(state);

    const result: ResetTerminalResult = { archiveId, eventsArchived, resetAt };
    if (previousTerminalId !== undefined) result.previousTerminalId = previousTerminalId;
    return result;
  },

  async enqueueSyncEvent(event: SyncEventInput, _aggregate?: unknown): Promise<number> {
    const state = readBrowserState();
    const existing = state.events.find((stored) => stored.idempotencyKey === event.idempotencyKey);
    if (existing) return existing.sequence;
    const sequence = 1 + state.events.reduce((highest, stored) => Math.max(highest, stored.sequence ?? 0), 0);
    state.events.push({ ...event, sequence, attempts: 0, status: 'PENDING' });
    // Counted as the host counts: events still to deliver, not every stored event.
    state.bootstrap.sync = computeSyncStatus(state.events);
    writeBrowserState(state);
    return sequence;
  },

  async getDueSyncEvents(limit = 50): Promise<SyncEvent[]> {
    const now = Date.now();
    return readBrowserState()
      .events.filter((event) => (event.status === 'PENDING' || event.status === 'FAILED') && isDueAt(event.nextAttemptAt, now))
      .sort((a, b) => a.sequence - b.sequence)
      .slice(0, limit);
  },

  async completeSyncEvent(event: Pick<SyncEvent, 'eventId'>, result: SyncEventResult, nextAttemptAt?: string): Promise<void> {
    const state = readBrowserState();
    const stored = state.events.find((candidate) => candidate.eventId === event.eventId);
    if (!stored) return;
    stored.attempts = (stored.attempts ?? 0) + 1;
    stored.lastAttemptAt = nowIso();
    setOrRemove(stored, 'lastError', result.message);
    setOrRemove(stored, 'conflictCode', result.conflictCode);
    setOrRemove(stored, 'nextAttemptAt', nextAttemptAt);
    stored.status = storedStatusOf(result.status);
    if (OUTCOMES_THAT_RELEASE.has(result.status)) {
      for (const later of state.events) {
        if (later.sequence > stored.sequence && later.status === 'FAILED' && later.conflictCode === 'OUT_OF_ORDER') {
          later.status = 'PENDING';
          delete later.nextAttemptAt;
        }
      }
    }
    state.bootstrap.sync = computeSyncStatus(state.events);
    writeBrowserState(state);
  },

  async retrySyncEvent(eventId: string): Promise<void> {
    const state = readBrowserState();
    const stored = state.events.find((candidate) => candidate.eventId === eventId);
    if (!stored) return;
    stored.status = 'PENDING';
    delete stored.nextAttemptAt;
    delete stored.lastError;
    delete stored.conflictCode;
    state.bootstrap.sync = computeSyncStatus(state.events);
    writeBrowserState(state);
  },

  async listFailedSyncEvents(limit = 100): Promise<SyncEvent[]> {
    return readBrowserState()
      .events.filter((event) => event.status === 'FAILED' || event.status === 'DEAD_LETTER')
      .sort((a, b) => b.sequence - a.sequence)
      .slice(0, limit);
  },

  /**
   * A text that is no JSON fails as the host's save does, and the stored
   * snapshot stays. The browser keeps the snapshot parsed, as a member of its
   * one document, so a text that is no snapshot is refused as well (its only
   * caller, the catalogue's worker, has checked it already).
   */
  async saveSyncSnapshot(_terminalId: string, given: SnapshotForStore): Promise<void> {
    if (!('text' in given)) throw new Error(UPLOAD_OUTSIDE_HOST_MESSAGE);
    const snapshot: unknown = JSON.parse(given.text);
    if (!isSyncSnapshot(snapshot)) throw new Error(NOT_A_SNAPSHOT_MESSAGE);
    update((state) => {
      state.snapshot = snapshot;
    });
  },

  takesUploadedSnapshot(): boolean {
    return false;
  },

  async getSyncSnapshot(): Promise<StoredSnapshot | null> {
    const { snapshot } = readBrowserState();
    return snapshot == null ? null : { text: JSON.stringify(snapshot) };
  },

  async getSyncStatus(): Promise<SyncStatus> {
    return update((state) => {
      state.bootstrap.sync = computeSyncStatus(state.events);
      return state.bootstrap.sync;
    });
  },

  async verifyAdministrativePin(_pin: string): Promise<PinApproval> {
    throw new Error('A autorização offline por PIN exige o aplicativo instalado.');
  },

  async appendLocalLog(level: string, category: string, message: string, context?: unknown): Promise<void> {
    update((state) => {
      const entry: LocalLog = { id: Date.now(), level, category, message, createdAt: nowIso() };
      if (context != null) entry.contextJson = JSON.stringify(context);
      state.logs.unshift(entry);
      state.logs.length = Math.min(state.logs.length, LOG_CAP);
    });
  },

  async listLocalLogs(limit = 100): Promise<LocalLog[]> {
    return readBrowserState().logs.slice(0, limit);
  },

  async openDownloadsPage(url: string): Promise<void> {
    window.open(url, '_blank', 'noopener');
  },

  async setFullscreen(fullscreen: boolean): Promise<void> {
    if (fullscreen) {
      const root = document.documentElement;
      if (typeof root.requestFullscreen === 'function') await root.requestFullscreen();
    } else if (typeof document.exitFullscreen === 'function') {
      await document.exitFullscreen();
    }
  },
};
