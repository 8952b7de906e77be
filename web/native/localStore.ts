// The page's access to the local store: inside the desktop host each function
// invokes its command; in an ordinary browser the BrowserState fallback keeps
// the same data. The choice is made again at every call.

import type { SyncSnapshot } from './snapshotRecords';
import { browserFallback } from './browserFallback';
import { invokeCommand, isNativeShell } from './hostBridge';
import type {
  BootstrapResult,
  LocalLog,
  LocalSession,
  PinApproval,
  ResetTerminalResult,
  SyncEvent,
  SyncEventInput,
  SyncEventResult,
  SyncStatus,
  TerminalConfiguration,
} from './types';

/** Leaves absent values out of the argument object, so the host sees them as absent. */
function commandArgs(values: Record<string, unknown>): Record<string, unknown> {
  const args: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(values)) {
    if (value !== undefined && value !== null) args[key] = value;
  }
  return args;
}

function jsonTextOrAbsent(value: unknown): string | undefined {
  return value === undefined || value === null ? undefined : JSON.stringify(value);
}

export const localStore = {
  loadBootstrap(): Promise<BootstrapResult> {
    if (!isNativeShell()) return browserFallback.loadBootstrap();
    return invokeCommand('bootstrap', {});
  },

  saveTerminalConfiguration(configuration: TerminalConfiguration): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveTerminalConfiguration(configuration);
    return invokeCommand('save_terminal_configuration', { configuration });
  },

  saveLocalSession(session: LocalSession): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveLocalSession(session);
    return invokeCommand('save_local_session', { session });
  },

  clearLocalSession(): Promise<void> {
    if (!isNativeShell()) return browserFallback.clearLocalSession();
    return invokeCommand('clear_local_session', {});
  },

  resetTerminalAsNew(reason: string, confirmation: string): Promise<ResetTerminalResult> {
    if (!isNativeShell()) return browserFallback.resetTerminalAsNew(reason, confirmation);
    return invokeCommand('reset_terminal_as_new', commandArgs({ reason, confirmation }));
  },

  enqueueSyncEvent(event: SyncEventInput, aggregate?: unknown): Promise<number> {
    if (!isNativeShell()) return browserFallback.enqueueSyncEvent(event, aggregate);
    return invokeCommand('enqueue_sync_event', commandArgs({ event, aggregatePayloadJson: jsonTextOrAbsent(aggregate) }));
  },

  getDueSyncEvents(limit = 50): Promise<SyncEvent[]> {
    if (!isNativeShell()) return browserFallback.getDueSyncEvents(limit);
    return invokeCommand('get_due_sync_events', { limit });
  },

  completeSyncEvent(event: Pick<SyncEvent, 'eventId'>, result: SyncEventResult, nextAttemptAt?: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.completeSyncEvent(event, result, nextAttemptAt);
    return invokeCommand(
      'complete_sync_event',
      commandArgs({
        eventId: event.eventId,
        status: result.status,
        error: result.message,
        conflictCode: result.conflictCode,
        nextAttemptAt,
        resultJson: JSON.stringify(result),
      }),
    );
  },

  retrySyncEvent(eventId: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.retrySyncEvent(eventId);
    return invokeCommand('retry_sync_event', { eventId });
  },

  listFailedSyncEvents(limit = 100): Promise<SyncEvent[]> {
    if (!isNativeShell()) return browserFallback.listFailedSyncEvents(limit);
    return invokeCommand('list_failed_sync_events', { limit });
  },

  saveSyncSnapshot(snapshot: SyncSnapshot): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveSyncSnapshot(snapshot);
    return localStore.saveSyncSnapshotText(snapshot.terminalId, JSON.stringify(snapshot));
  },

  /** The stored snapshot parsed; absent when none is stored (null or an empty text). */
  async getSyncSnapshot(): Promise<SyncSnapshot | undefined> {
    if (!isNativeShell()) return browserFallback.getSyncSnapshot();
    const text = await localStore.getSyncSnapshotText();
    return text === null ? undefined : (JSON.parse(text) as SyncSnapshot);
  },

  /**
   * Stores a snapshot's JSON text as it is (the ERP's answer as received);
   * the host parses and checks it itself.
   */
  saveSyncSnapshotText(terminalId: string, payloadJson: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveSyncSnapshotText(terminalId, payloadJson);
    return invokeCommand('save_sync_snapshot', commandArgs({ terminalId, payloadJson }));
  },

  /** The stored snapshot's JSON text as the host keeps it, unparsed; null when none is stored. */
  async getSyncSnapshotText(): Promise<string | null> {
    if (!isNativeShell()) return browserFallback.getSyncSnapshotText();
    const text = await invokeCommand<string | null>('get_sync_snapshot', {});
    return text == null || text === '' ? null : text;
  },

  getSyncStatus(): Promise<SyncStatus> {
    if (!isNativeShell()) return browserFallback.getSyncStatus();
    return invokeCommand('get_sync_status', {});
  },

  verifyAdministrativePin(pin: string): Promise<PinApproval> {
    if (!isNativeShell()) return browserFallback.verifyAdministrativePin(pin);
    return invokeCommand('verify_administrative_pin', { pin });
  },

  appendLocalLog(level: string, category: string, message: string, context?: unknown): Promise<void> {
    if (!isNativeShell()) return browserFallback.appendLocalLog(level, category, message, context);
    return invokeCommand('append_local_log', commandArgs({ level, category, message, contextJson: jsonTextOrAbsent(context) }));
  },

  listLocalLogs(limit = 100): Promise<LocalLog[]> {
    if (!isNativeShell()) return browserFallback.listLocalLogs(limit);
    return invokeCommand('list_local_logs', { limit });
  },

  openDownloadsPage(url: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.openDownloadsPage(url);
    return invokeCommand('open_downloads_page', { url });
  },

  setFullscreen(fullscreen: boolean): Promise<void> {
    if (!isNativeShell()) return browserFallback.setFullscreen(fullscreen);
    return invokeCommand('set_fullscreen', { fullscreen });
  },
};

export type LocalStore = typeof localStore;
