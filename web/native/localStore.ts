// The page's access to the local store: inside the desktop host each function
// invokes its command; in an ordinary browser the BrowserState fallback keeps
// the same data. The choice is made again at every call.

import type { SnapshotForStore, StoredSnapshot } from './snapshotRecords';
import { browserFallback } from './browserFallback';
import { invokeChecked, invokeCommand, isNativeShell, type InvokeOptions, type LongAnswer } from './hostBridge';
import {
  isBootstrapResult,
  isLocalLogList,
  isPinApproval,
  isResetTerminalResult,
  isSyncEventList,
  isSyncStatus,
} from './hostShapes';
import { isObject, numeric, optional, text, type Check } from './recordChecks';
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

/** A command whose answer the page does not keep: it waits for the host and drops what it answers. */
async function run(command: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<void> {
  await invokeCommand(command, args, options);
}

/** Only the host takes a text by its token. */
const UPLOAD_OUTSIDE_HOST_MESSAGE = 'Comando disponível apenas no aplicativo instalado';

/** get_sync_snapshot's answer: null, the text, or the token of a long one. */
const isStoredSnapshotAnswer: Check<string | LongAnswer | null | undefined> = (
  answer,
): answer is string | LongAnswer | null | undefined => optional(text)(answer) || (isObject(answer) && text(answer.longAnswer));

export const localStore = {
  loadBootstrap(): Promise<BootstrapResult> {
    if (!isNativeShell()) return browserFallback.loadBootstrap();
    return invokeChecked('bootstrap', {}, isBootstrapResult);
  },

  saveTerminalConfiguration(configuration: TerminalConfiguration): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveTerminalConfiguration(configuration);
    return run('save_terminal_configuration', { configuration });
  },

  saveLocalSession(session: LocalSession): Promise<void> {
    if (!isNativeShell()) return browserFallback.saveLocalSession(session);
    return run('save_local_session', { session });
  },

  clearLocalSession(): Promise<void> {
    if (!isNativeShell()) return browserFallback.clearLocalSession();
    return run('clear_local_session', {});
  },

  resetTerminalAsNew(reason: string, confirmation: string): Promise<ResetTerminalResult> {
    if (!isNativeShell()) return browserFallback.resetTerminalAsNew(reason, confirmation);
    return invokeChecked('reset_terminal_as_new', commandArgs({ reason, confirmation }), isResetTerminalResult);
  },

  enqueueSyncEvent(event: SyncEventInput, aggregate?: unknown): Promise<number> {
    if (!isNativeShell()) return browserFallback.enqueueSyncEvent(event, aggregate);
    return invokeChecked(
      'enqueue_sync_event',
      commandArgs({ event, aggregatePayloadJson: jsonTextOrAbsent(aggregate) }),
      numeric,
    );
  },

  getDueSyncEvents(limit = 50): Promise<SyncEvent[]> {
    if (!isNativeShell()) return browserFallback.getDueSyncEvents(limit);
    return invokeChecked('get_due_sync_events', { limit }, isSyncEventList);
  },

  completeSyncEvent(event: Pick<SyncEvent, 'eventId'>, result: SyncEventResult, nextAttemptAt?: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.completeSyncEvent(event, result, nextAttemptAt);
    return run(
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
    return run('retry_sync_event', { eventId });
  },

  listFailedSyncEvents(limit = 100): Promise<SyncEvent[]> {
    if (!isNativeShell()) return browserFallback.listFailedSyncEvents(limit);
    return invokeChecked('list_failed_sync_events', { limit }, isSyncEventList);
  },

  /**
   * Stores a snapshot's JSON text as the ERP sent it; the host parses and
   * checks it itself. Inside the host the text was uploaded already (by the
   * offline catalogue's worker) and only its token crosses here.
   */
  saveSyncSnapshot(terminalId: string, snapshot: SnapshotForStore): Promise<void> {
    if (!isNativeShell()) {
      if ('text' in snapshot) return browserFallback.saveSyncSnapshotText(terminalId, snapshot.text);
      return Promise.reject(new Error(UPLOAD_OUTSIDE_HOST_MESSAGE));
    }
    if ('uploaded' in snapshot) {
      return run('save_sync_snapshot', { terminalId }, { uploadedTexts: { payloadJson: snapshot.uploaded } });
    }
    return run('save_sync_snapshot', { terminalId, payloadJson: snapshot.text });
  },

  /**
   * The stored snapshot, unread: its text, or the token of the long text the
   * host parked (read where the text is needed, never on the page's main
   * thread); null when none is stored (null or an empty text).
   */
  async getSyncSnapshot(): Promise<StoredSnapshot | null> {
    if (!isNativeShell()) {
      const text = await browserFallback.getSyncSnapshotText();
      return text === null ? null : { text };
    }
    const stored = await invokeChecked('get_sync_snapshot', {}, isStoredSnapshotAnswer, { keepLongAnswer: true });
    if (stored == null || stored === '') return null;
    return typeof stored === 'string' ? { text: stored } : stored;
  },

  getSyncStatus(): Promise<SyncStatus> {
    if (!isNativeShell()) return browserFallback.getSyncStatus();
    return invokeChecked('get_sync_status', {}, isSyncStatus);
  },

  verifyAdministrativePin(pin: string): Promise<PinApproval> {
    if (!isNativeShell()) return browserFallback.verifyAdministrativePin(pin);
    return invokeChecked('verify_administrative_pin', { pin }, isPinApproval);
  },

  appendLocalLog(level: string, category: string, message: string, context?: unknown): Promise<void> {
    if (!isNativeShell()) return browserFallback.appendLocalLog(level, category, message, context);
    return run('append_local_log', commandArgs({ level, category, message, contextJson: jsonTextOrAbsent(context) }));
  },

  listLocalLogs(limit = 100): Promise<LocalLog[]> {
    if (!isNativeShell()) return browserFallback.listLocalLogs(limit);
    return invokeChecked('list_local_logs', { limit }, isLocalLogList);
  },

  openDownloadsPage(url: string): Promise<void> {
    if (!isNativeShell()) return browserFallback.openDownloadsPage(url);
    return run('open_downloads_page', { url });
  },

  setFullscreen(fullscreen: boolean): Promise<void> {
    if (!isNativeShell()) return browserFallback.setFullscreen(fullscreen);
    return run('set_fullscreen', { fullscreen });
  },
};

export type LocalStore = typeof localStore;
