// The host's store: every call of the local store is one command of the
// host, its answer checked before the page keeps it, its refusal passed on as
// invokeCommand gives it.

import { invokeChecked, invokeCommand, type InvokeOptions, type LongAnswer } from './hostBridge';
import {
  isBootstrapResult,
  isLocalLogList,
  isPinApproval,
  isResetTerminalResult,
  isSyncEventList,
  isSyncStatus,
} from './hostShapes';
import { isObject, numeric, optional, text, type Check } from './recordChecks';
import type { LocalStore } from './types';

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

/** get_sync_snapshot's answer: null, the text, or the token of a long one. */
const isStoredSnapshotAnswer: Check<string | LongAnswer | null | undefined> = (
  answer,
): answer is string | LongAnswer | null | undefined => optional(text)(answer) || (isObject(answer) && text(answer.longAnswer));

/** The host's store: every call is its command. */
export const hostStore: LocalStore = {
  loadBootstrap: () => invokeChecked('bootstrap', {}, isBootstrapResult),

  saveTerminalConfiguration: (configuration) => run('save_terminal_configuration', { configuration }),

  saveLocalSession: (session) => run('save_local_session', { session }),

  clearLocalSession: () => run('clear_local_session', {}),

  resetTerminalAsNew: (reason, confirmation) =>
    invokeChecked('reset_terminal_as_new', commandArgs({ reason, confirmation }), isResetTerminalResult),

  enqueueSyncEvent: (event, aggregate) =>
    invokeChecked('enqueue_sync_event', commandArgs({ event, aggregatePayloadJson: jsonTextOrAbsent(aggregate) }), numeric),

  getDueSyncEvents: (limit = 50) => invokeChecked('get_due_sync_events', { limit }, isSyncEventList),

  completeSyncEvent: (event, result, nextAttemptAt) =>
    run(
      'complete_sync_event',
      commandArgs({
        eventId: event.eventId,
        status: result.status,
        error: result.message,
        conflictCode: result.conflictCode,
        nextAttemptAt,
        resultJson: JSON.stringify(result),
      }),
    ),

  retrySyncEvent: (eventId) => run('retry_sync_event', { eventId }),

  listFailedSyncEvents: (limit = 100) => invokeChecked('list_failed_sync_events', { limit }, isSyncEventList),

  /** The host parses and checks the text itself, from the upload the token names. */
  async saveSyncSnapshot(terminalId, snapshot) {
    if (!('uploaded' in snapshot)) throw new TypeError('inside the host a snapshot is saved by the token of its upload');
    await run('save_sync_snapshot', { terminalId }, { uploadedTexts: { payloadJson: snapshot.uploaded } });
  },

  takesUploadedSnapshot: () => true,

  /** A long text stays with the host as its token (`keepLongAnswer`); null or an empty text is no snapshot. */
  async getSyncSnapshot() {
    const stored = await invokeChecked('get_sync_snapshot', {}, isStoredSnapshotAnswer, { keepLongAnswer: true });
    if (stored == null || stored === '') return null;
    return typeof stored === 'string' ? { text: stored } : stored;
  },

  getSyncStatus: () => invokeChecked('get_sync_status', {}, isSyncStatus),

  verifyAdministrativePin: (pin) => invokeChecked('verify_administrative_pin', { pin }, isPinApproval),

  appendLocalLog: (level, category, message, context) =>
    run('append_local_log', commandArgs({ level, category, message, contextJson: jsonTextOrAbsent(context) })),

  listLocalLogs: (limit = 100) => invokeChecked('list_local_logs', { limit }, isLocalLogList),

  openDownloadsPage: (url) => run('open_downloads_page', { url }),

  setFullscreen: (fullscreen) => run('set_fullscreen', { fullscreen }),
};
