// The browser-storage copy of the local store, used when the page runs
// without the desktop host: one JSON document under one local-storage key.

import { isBootstrapResult, isLocalLogList, isSyncEventList } from './hostShapes';
import { listOf, objectWith, optional, text, type Check } from './recordChecks';
import type { SyncSnapshot } from './snapshotRecords';
import { isSyncSnapshot } from './snapshotShapes';
import type { BootstrapResult, LocalLog, SyncEvent, SyncStatus, TerminalConfiguration } from './types';

const BROWSER_STATE_KEY = 'halmek-pdv-browser-state';
const BROWSER_DATABASE_PATH = 'Armazenamento simulado do navegador';

interface BrowserResetArchive {
  id: string;
  reason: string;
  events: SyncEvent[];
  createdAt: string;
}

export interface BrowserState {
  bootstrap: BootstrapResult;
  logs: LocalLog[];
  /** The outbox; an event's bookkeeping members (lastError, nextAttemptAt, ...) appear once set, never as null. */
  events: SyncEvent[];
  /** The last snapshot saved, as a JSON value. */
  snapshot?: SyncSnapshot;
  resetArchives?: BrowserResetArchive[];
}

/** The state's check: the records the host would answer, as the host's answers are checked. */
const isBrowserState: Check<BrowserState> = objectWith<BrowserState>({
  bootstrap: isBootstrapResult,
  logs: isLocalLogList,
  events: isSyncEventList,
  snapshot: optional(isSyncSnapshot),
  resetArchives: optional(listOf(objectWith<BrowserResetArchive>({ id: text, reason: text, events: isSyncEventList, createdAt: text }))),
});

export function nowIso(): string {
  return new Date().toISOString();
}

/** 32 lower-case hexadecimal digits from the platform's cryptographic generator. */
function randomHexId(): string {
  return crypto.randomUUID().replaceAll('-', '');
}

function browserDefaultConfiguration(): TerminalConfiguration {
  return {
    apiBaseUrl: 'http://localhost:3001/api',
    touchMode: true,
    autoFullscreen: false,
    simulatorMode: true,
    updateChannel: 'stable',
    printerMode: 'SIMULATED',
    printerWidth: 80,
    autoPrintNonFiscal: true,
    autoPrintFiscal: true,
    printCopies: 1,
    openDrawerOnCash: true,
    tefMode: 'DISABLED',
    tefTimeoutSeconds: 45,
  };
}

function freshBrowserState(): BrowserState {
  return {
    bootstrap: {
      device: { deviceId: randomHexId(), installationId: randomHexId(), createdAt: nowIso() },
      configuration: browserDefaultConfiguration(),
      sync: { pending: 0, failed: 0, deadLetter: 0 },
      databasePath: BROWSER_DATABASE_PATH,
      native: false,
    },
    logs: [],
    events: [],
  };
}

/** The stored text's state when it is JSON and passes the state's check; its members but those of the state are left behind. */
function storedStateOf(stored: string): BrowserState | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return undefined;
  }
  if (!isBrowserState(parsed)) return undefined;
  const { bootstrap, logs, events, snapshot, resetArchives } = parsed;
  const state: BrowserState = { bootstrap, logs, events };
  if (snapshot != null) state.snapshot = snapshot;
  if (resetArchives != null) state.resetArchives = resetArchives;
  return state;
}

/**
 * Reads the stored state. On empty storage a fresh state is written at once.
 * So is it on a stored text that is no JSON or fails the state's check: no
 * call could ever read such a text, and keeping it would fail every call of
 * the browser mode for good, so the mode starts again as on first use (a new
 * identity, no outbox, no logs), and from then on reads what it writes.
 */
export function readBrowserState(): BrowserState {
  const stored = window.localStorage.getItem(BROWSER_STATE_KEY);
  const state = stored == null || stored === '' ? undefined : storedStateOf(stored);
  if (state !== undefined) return state;
  const fresh = freshBrowserState();
  writeBrowserState(fresh);
  return fresh;
}

export function writeBrowserState(state: BrowserState): void {
  window.localStorage.setItem(BROWSER_STATE_KEY, JSON.stringify(state));
}

/** The counters as the host counts them. */
export function computeSyncStatus(events: readonly SyncEvent[]): SyncStatus {
  const status: SyncStatus = { pending: 0, failed: 0, deadLetter: 0 };
  let lastAttemptAt: string | undefined;
  for (const event of events) {
    if (event.status === 'PENDING' || event.status === 'PROCESSING') status.pending += 1;
    else if (event.status === 'FAILED') status.failed += 1;
    else if (event.status === 'DEAD_LETTER') status.deadLetter += 1;
    if (event.lastAttemptAt != null && (lastAttemptAt === undefined || event.lastAttemptAt > lastAttemptAt)) {
      lastAttemptAt = event.lastAttemptAt;
    }
  }
  if (lastAttemptAt !== undefined) status.lastAttemptAt = lastAttemptAt;
  return status;
}
