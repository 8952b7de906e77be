// The browser-storage copy of the local store, used when the page runs
// without the desktop host. One JSON document under one local-storage key.

import type { SyncSnapshot } from './snapshotRecords';
import type {
  BootstrapResult,
  LocalLog,
  SyncEvent,
  SyncStatus,
  TerminalConfiguration,
} from './types';

export const BROWSER_STATE_KEY = 'halmek-pdv-browser-state';
export const BROWSER_DATABASE_PATH = 'Armazenamento simulado do navegador';

/** An outbox event as the browser keeps it: bookkeeping members appear once set. */
export type BrowserSyncEvent = Omit<SyncEvent, 'lastError' | 'lastAttemptAt' | 'nextAttemptAt' | 'conflictCode'> & {
  lastError?: string;
  lastAttemptAt?: string;
  nextAttemptAt?: string;
  conflictCode?: string;
};

export interface BrowserResetArchive {
  id: string;
  reason: string;
  events: BrowserSyncEvent[];
  createdAt: string;
}

export interface BrowserState {
  bootstrap: BootstrapResult;
  logs: LocalLog[];
  events: BrowserSyncEvent[];
  snapshot?: SyncSnapshot;
  resetArchives?: BrowserResetArchive[];
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** 32 lower-case hexadecimal digits from the platform's cryptographic generator. */
export function randomHexId(): string {
  return crypto.randomUUID().replaceAll('-', '');
}

export function browserDefaultConfiguration(): TerminalConfiguration {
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

export function freshBrowserState(): BrowserState {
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

/** Reads the stored state; on empty storage a fresh state is written at once. */
export function readBrowserState(): BrowserState {
  const text = window.localStorage.getItem(BROWSER_STATE_KEY);
  if (text != null && text !== '') {
    // The page's own document, written only by writeBrowserState below, not an
    // answer from outside: a text that no longer parses fails as JSON does.
    return JSON.parse(text) as BrowserState;
  }
  const state = freshBrowserState();
  writeBrowserState(state);
  return state;
}

export function writeBrowserState(state: BrowserState): void {
  window.localStorage.setItem(BROWSER_STATE_KEY, JSON.stringify(state));
}

/** The counters as the host counts them. */
export function computeSyncStatus(events: readonly BrowserSyncEvent[]): SyncStatus {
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
