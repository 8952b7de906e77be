// Records exchanged with the host's local store, as the host writes them
// (camelCase keys; absent optional values arrive as null).

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export type PrinterMode = 'DISABLED' | 'SIMULATED' | 'SYSTEM';
export type TefMode = 'DISABLED' | 'SIMULATED' | 'LOCAL_REST' | 'PAYER';
export type UpdateChannel = 'stable' | 'beta';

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
  updateChannel: UpdateChannel | string;
  printerMode: PrinterMode | string;
  printerName?: string | null;
  printerWidth: number;
  autoPrintNonFiscal: boolean;
  autoPrintFiscal: boolean;
  printCopies: number;
  openDrawerOnCash: boolean;
  tefMode: TefMode | string;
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

export type SyncEventStatus = 'PENDING' | 'PROCESSING' | 'SYNCED' | 'FAILED' | 'DEAD_LETTER';

export interface SyncEventInput {
  eventId: string;
  aggregateId: string;
  aggregateType: string;
  eventType: string;
  payload: JsonValue | unknown;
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
  status: SyncEventStatus | string;
  lastError?: string | null;
  lastAttemptAt?: string | null;
  nextAttemptAt?: string | null;
  conflictCode?: string | null;
}

export type SyncResultStatus = 'APPLIED' | 'DUPLICATE' | 'REJECTED' | 'CONFLICT' | 'RETRY';
export type SyncConflictCode = 'OUT_OF_ORDER' | 'PARTIAL_ACK' | 'SERVER_UNAVAILABLE' | 'MAX_ATTEMPTS';

/** The ERP's verdict on one pushed event, as the store records it against the event. */
export interface SyncEventResult {
  eventId: string;
  status: SyncResultStatus | string;
  retryable?: boolean;
  conflictCode?: SyncConflictCode | string | null;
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
