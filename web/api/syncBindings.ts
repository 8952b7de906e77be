// Binds the engine's two seams to the ERP client and the local store.

import { localStore } from '../native/localStore';
import type { CentralApiClient } from './centralApiClient';
import type { SyncStore, SyncTransport } from './syncEngine';
import type { SnapshotHeader } from '../native/snapshotRecords';

export function centralSyncTransport(client: CentralApiClient, terminalId: string): SyncTransport {
  return {
    async send(events) {
      const answer = await client.syncEvents(events);
      // An answer without a results list is a failed request for the engine.
      return answer?.results;
    },
    bootstrap: () => client.syncBootstrapText(terminalId),
  };
}

export function localSyncStore(saveSnapshot: (text: string | null) => Promise<SnapshotHeader>): SyncStore {
  return {
    due: (limit) => localStore.getDueSyncEvents(limit),
    complete: (event, result, nextAttemptAt) => localStore.completeSyncEvent(event, result, nextAttemptAt),
    saveSnapshot,
  };
}
