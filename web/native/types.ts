// Records exchanged with the host's local store, as the host writes them
// (camelCase keys; absent optional values arrive as null), and the store's
// calls (LocalStore).
//
// A field the host keeps as any text is typed string, and its comment names
// the values the page knows: the host stores the configuration's modes and
// channel as given (by the device centre, or by the ERP's printer profile),
// so a value the page does not know must still pass the bootstrap's check
// rather than lock the terminal out of its own configuration. A field whose
// values the host itself restricts is a closed union, and its check refuses
// any other.

import type { SnapshotForStore, StoredSnapshot } from './snapshotRecords';

export interface TerminalConfiguration {
  apiBaseUrl: string;
  companyId?: string | null;
  companyName?: string | null;
  businessUnitId?: string | null;
  businessUnitName?: string | null;
  terminalId?: string | null;
  terminalName?: string | null;
  touchMode: boolean;
  autoFullscreen: boolean;
  simulatorMode: boolean;
  /** 'stable' or 'beta'. */
  updateChannel: string;
  /** 'SYSTEM' (a system queue), 'DISABLED', or 'SIMULATED'; the device set simulates any other. */
  printerMode: string;
  printerName?: string | null;
  printerWidth: number;
  autoPrintNonFiscal: boolean;
  autoPrintFiscal: boolean;
  printCopies: number;
  openDrawerOnCash: boolean;
  /** 'LOCAL_REST' (the integrator), 'PAYER', 'SIMULATED', or 'DISABLED'; the device set has no TEF for any other. */
  tefMode: string;
  tefEndpoint?: string | null;
  tefMerchantId?: string | null;
  tefToken?: string | null;
  tefTimeoutSeconds: number;
  configuredAt?: string | null;
}

/** The fields that bind a configuration to one terminal: what a release or a reset takes away. */
export const TERMINAL_CONTEXT_FIELDS = [
  'companyId',
  'companyName',
  'businessUnitId',
  'businessUnitName',
  'terminalId',
  'terminalName',
  'configuredAt',
] as const satisfies readonly (keyof TerminalConfiguration)[];

export interface DeviceIdentity {
  deviceId: string;
  installationId: string;
  createdAt: string;
}

export interface LocalSession {
  tenantId: string;
  userId: string;
  email: string;
  userName: string;
  accessExpiresAt: string;
  lastOnlineAt?: string | null;
}

export interface SyncStatus {
  pending: number;
  failed: number;
  deadLetter: number;
  lastSyncedAt?: string | null;
  lastAttemptAt?: string | null;
}

export interface BootstrapResult {
  device: DeviceIdentity;
  configuration: TerminalConfiguration;
  /** null (host) or absent (browser) when no operator is stored. */
  session?: LocalSession | null;
  sync: SyncStatus;
  databasePath: string;
  native: boolean;
}

/** An outbox event's states: the host's table admits these alone (a CHECK of its schema), and so does the browser's copy. */
export const SYNC_EVENT_STATUSES = ['PENDING', 'PROCESSING', 'SYNCED', 'FAILED', 'DEAD_LETTER'] as const;

type SyncEventStatus = (typeof SYNC_EVENT_STATUSES)[number];

export interface SyncEventInput {
  eventId: string;
  aggregateId: string;
  aggregateType: string;
  eventType: string;
  /** The event's JSON value as the flow that made it built it; the host keeps it as its JSON text. */
  payload: unknown;
  tenantId: string;
  companyId: string;
  businessUnitId: string;
  terminalId: string;
  userId: string;
  deviceId: string;
  occurredAt: string;
  createdAt: string;
  idempotencyKey: string;
}

export interface SyncEvent extends SyncEventInput {
  sequence: number;
  attempts: number;
  status: SyncEventStatus;
  lastError?: string | null;
  lastAttemptAt?: string | null;
  nextAttemptAt?: string | null;
  conflictCode?: string | null;
}

/**
 * The ERP's verdict on one pushed event, as the store records it against the
 * event. Its texts are the ERP's, which may name verdicts and codes the page
 * does not know, so they are strings: the engine and the stores act on the
 * known ones, and a store records any other status as a failed delivery.
 */
export interface SyncEventResult {
  eventId: string;
  /** 'APPLIED', 'DUPLICATE', 'REJECTED', 'CONFLICT' or 'RETRY'. */
  status: string;
  retryable?: boolean;
  /**
   * The ERP's code ('OUT_OF_ORDER' holds an event back until the one before
   * it is delivered), or the engine's own: 'PARTIAL_ACK', 'SERVER_UNAVAILABLE',
   * 'MAX_ATTEMPTS'.
   */
  conflictCode?: string | null;
  message?: string | null;
  [key: string]: unknown;
}

export type LogLevel = 'INFO' | 'WARN' | 'ERROR';
export type LogCategory = 'session' | 'sync' | 'device' | 'printer' | 'settings' | 'hardware.barcode' | 'renderer';

export interface LocalLog {
  id: number;
  level: string;
  category: string;
  message: string;
  contextJson?: string | null;
  createdAt: string;
}

export interface PinApproval {
  id: string;
  name: string;
}

export interface ResetTerminalResult {
  archiveId: string;
  /** null (host) or absent (browser) when the terminal had none. */
  previousTerminalId?: string | null;
  eventsArchived: number;
  resetAt: string;
}

/**
 * The local store's calls, one per host command of the store: what the page
 * reads and keeps, answered alike by the host's store and by the browser's
 * fallback (localStore.ts chooses between the two).
 */
export interface LocalStore {
  loadBootstrap(): Promise<BootstrapResult>;
  saveTerminalConfiguration(configuration: TerminalConfiguration): Promise<void>;
  saveLocalSession(session: LocalSession): Promise<void>;
  clearLocalSession(): Promise<void>;
  resetTerminalAsNew(reason: string, confirmation: string): Promise<ResetTerminalResult>;
  /** Answers the event's sequence number (the one it was given before, for an idempotency key seen already). */
  enqueueSyncEvent(event: SyncEventInput, aggregate?: unknown): Promise<number>;
  /** The events due for delivery, oldest sequence first: 50 unless told. */
  getDueSyncEvents(limit?: number): Promise<SyncEvent[]>;
  completeSyncEvent(event: Pick<SyncEvent, 'eventId'>, result: SyncEventResult, nextAttemptAt?: string): Promise<void>;
  retrySyncEvent(eventId: string): Promise<void>;
  /** The failed and dead-lettered events, newest sequence first: 100 unless told. */
  listFailedSyncEvents(limit?: number): Promise<SyncEvent[]>;
  /**
   * Stores the text of a snapshot the offline catalogue has read and checked,
   * in the form its store takes (`storedForm`): inside the host uploaded
   * already by the catalogue's worker, so only its token crosses here; the
   * text itself in the browser, which keeps it in its one document.
   */
  saveSyncSnapshot(terminalId: string, snapshot: SnapshotForStore): Promise<void>;
  /** Whether `saveSyncSnapshot` takes the token of an uploaded text (the host) rather than the text (the browser). */
  takesUploadedSnapshot(): boolean;
  /**
   * The stored snapshot, unread: its text, or the token of the long text the
   * host parked (read where the text is needed, never on the page's main
   * thread); null when none is stored.
   */
  getSyncSnapshot(): Promise<StoredSnapshot | null>;
  getSyncStatus(): Promise<SyncStatus>;
  verifyAdministrativePin(pin: string): Promise<PinApproval>;
  appendLocalLog(level: string, category: string, message: string, context?: unknown): Promise<void>;
  /** The newest logs first: 100 unless told. */
  listLocalLogs(limit?: number): Promise<LocalLog[]>;
  openDownloadsPage(url: string): Promise<void>;
  setFullscreen(fullscreen: boolean): Promise<void>;
}
