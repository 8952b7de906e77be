// What the page checks of the host's answers before it keeps one: the
// records of types.ts as the host writes them (every key present, absent
// optional values as null). Required fields must be there with their type;
// optional ones may be null or absent. A record that fails its check means a
// host the page does not understand, which hostBridge reports with its own
// message instead of a screen drawn from a malformed record.

import { anything, flag, listOf, numeric, objectWith, oneOf, optional, optionalText, text } from './recordChecks';
import {
  SYNC_EVENT_STATUSES,
  type BootstrapResult,
  type DeviceIdentity,
  type LocalLog,
  type LocalSession,
  type PinApproval,
  type ResetTerminalResult,
  type SyncEvent,
  type SyncStatus,
  type TerminalConfiguration,
} from './types';

const isDeviceIdentity = objectWith<DeviceIdentity>({ deviceId: text, installationId: text, createdAt: optionalText });

const isTerminalConfiguration = objectWith<TerminalConfiguration>({
  apiBaseUrl: text,
  companyId: optionalText,
  companyName: optionalText,
  businessUnitId: optionalText,
  businessUnitName: optionalText,
  terminalId: optionalText,
  terminalName: optionalText,
  touchMode: flag,
  autoFullscreen: flag,
  simulatorMode: flag,
  updateChannel: text,
  printerMode: text,
  printerName: optionalText,
  printerWidth: numeric,
  autoPrintNonFiscal: flag,
  autoPrintFiscal: flag,
  printCopies: numeric,
  openDrawerOnCash: flag,
  tefMode: text,
  tefEndpoint: optionalText,
  tefMerchantId: optionalText,
  tefToken: optionalText,
  tefTimeoutSeconds: numeric,
  configuredAt: optionalText,
});

const isLocalSession = objectWith<LocalSession>({
  tenantId: text,
  userId: text,
  email: text,
  userName: text,
  accessExpiresAt: text,
  lastOnlineAt: optionalText,
});

export const isSyncStatus = objectWith<SyncStatus>({
  pending: numeric,
  failed: numeric,
  deadLetter: numeric,
  lastSyncedAt: optionalText,
  lastAttemptAt: optionalText,
});

export const isBootstrapResult = objectWith<BootstrapResult>({
  device: isDeviceIdentity,
  configuration: isTerminalConfiguration,
  session: optional(isLocalSession),
  sync: isSyncStatus,
  databasePath: text,
  native: flag,
});

const isSyncEvent = objectWith<SyncEvent>({
  eventId: text,
  aggregateId: text,
  aggregateType: text,
  eventType: text,
  payload: anything,
  tenantId: text,
  companyId: text,
  businessUnitId: text,
  terminalId: text,
  userId: text,
  deviceId: text,
  occurredAt: text,
  createdAt: text,
  idempotencyKey: text,
  sequence: numeric,
  attempts: numeric,
  status: oneOf(...SYNC_EVENT_STATUSES),
  lastError: optionalText,
  lastAttemptAt: optionalText,
  nextAttemptAt: optionalText,
  conflictCode: optionalText,
});

export const isSyncEventList = listOf(isSyncEvent);

const isLocalLog = objectWith<LocalLog>({
  id: numeric,
  level: text,
  category: text,
  message: text,
  contextJson: optionalText,
  createdAt: text,
});

export const isLocalLogList = listOf(isLocalLog);

export const isPinApproval = objectWith<PinApproval>({ id: text, name: text });

export const isResetTerminalResult = objectWith<ResetTerminalResult>({
  archiveId: text,
  previousTerminalId: optionalText,
  eventsArchived: numeric,
  resetAt: text,
});
