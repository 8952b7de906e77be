import type { SyncStatus } from './types';

/** Any event the ERP has not accepted yet (pending, failed or dead letter). */
export function hasUnsyncedEvents(sync: SyncStatus): boolean {
  return sync.pending + sync.failed + sync.deadLetter > 0;
}
