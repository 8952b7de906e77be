// The synchronisation loop: while online on the workspace, every 5 s after
// the previous tick ended, renew the token when none is held, push the
// outbox, refresh an old snapshot, reload the counters, and release a
// terminal the ERP no longer knows.

import type { CentralApiClient } from '../api/centralApiClient';
import { isTerminalNotFound } from '../api/centralApiError';
import { startRepeatingTask } from '../api/repeatingTask';
import { SyncEngine } from '../api/syncEngine';
import { failureMessage } from '../native/failureMessage';
import { applyChange, configurationOf, type ShellContext, type ShellState } from './shellState';
import { adoptPrinterProfile, fetchSnapshot, holdSnapshot, log, saveSnapshot, terminalNameOf } from './sharedOperations';
import { storeLocalSession } from './session';
import { releaseTerminal } from './terminalRelease';

export const SYNC_LOOP_DELAY_MS = 5000;
export const SNAPSHOT_MAX_AGE_MS = 300_000;
// One hung request must not hold the tick, and with it all delivery, until
// the page is reloaded: past this limit the request is abandoned.
export const SYNC_REQUEST_TIMEOUT_MS = 60_000;
export const SYNC_REQUEST_TIMEOUT_ERROR = 'A API central não respondeu em 60 segundos';

export function removedByErpReason(terminalName: string): string {
  return `O terminal ${terminalName} foi removido ou deixou de pertencer a esta organização. Selecione outro terminal.`;
}

/**
 * The promise, or a failure once the limit passes. What an abandoned promise
 * answers later goes to `late` (a catalogue nobody will adopt is ended there).
 */
function withTimeout<T>(promise: Promise<T>, limitMs = SYNC_REQUEST_TIMEOUT_MS, late?: (value: T) => void): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let abandoned = false;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      abandoned = true;
      reject(new Error(SYNC_REQUEST_TIMEOUT_ERROR));
    }, limitMs);
  });
  if (late !== undefined) {
    promise.then(
      (value) => {
        if (abandoned) late(value);
      },
      () => undefined,
    );
  }
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** Whether the loop should exist for this state: client, terminal, user, ONLINE, workspace. */
export function syncLoopWanted(state: ShellState, client: CentralApiClient | undefined): boolean {
  return (
    client !== undefined &&
    Boolean(configurationOf(state)?.terminalId) &&
    state.user !== undefined &&
    state.connectivity === 'ONLINE' &&
    state.screen === 'WORKSPACE'
  );
}

/** Builds the loop and runs its first tick at once; the function returned stops it. */
export function startSyncLoop(context: ShellContext, client: CentralApiClient, terminalId: string): () => void {
  let stopped = false;
  const engine = new SyncEngine(
    {
      due: (limit) => context.store.getDueSyncEvents(limit),
      complete: (event, result, nextAttemptAt) => context.store.completeSyncEvent(event, result, nextAttemptAt),
      saveSnapshot: (header) => saveSnapshot(context, header),
    },
    {
      async send(events) {
        const answer = await withTimeout(client.syncEvents(events));
        // An answer without a results list is a failed request for the engine.
        return answer?.results;
      },
      bootstrap: () =>
        withTimeout(fetchSnapshot(context, client, terminalId), SYNC_REQUEST_TIMEOUT_MS, (header) => {
          if (header !== null) context.catalogue.discard(header);
        }),
    },
    (metrics) => {
      if (!stopped) applyChange(context, { syncMetrics: metrics });
    },
  );

  const tick = async (): Promise<void> => {
    const { holders } = context;
    if (stopped || holders.syncInFlight) return;
    holders.syncInFlight = true;
    try {
      if (!client.authenticated) {
        const answer = await withTimeout(client.refresh());
        try {
          await storeLocalSession(context, answer.user, answer.sessionExpiresAt);
        } catch (refused) {
          // A user the terminal cannot keep is not signed in: the token goes too.
          client.forgetAccessToken();
          throw refused;
        }
        if (!stopped) applyChange(context, { user: answer.user });
      }
      if (stopped) return;
      await engine.runOnce();
      if (stopped) return;
      if (context.now() - holders.lastSnapshotSaveAt > SNAPSHOT_MAX_AGE_MS) {
        const snapshot = await engine.refreshSnapshot();
        if (stopped) {
          context.catalogue.discard(snapshot);
          return;
        }
        holdSnapshot(context, snapshot);
        const configuration = configurationOf(context.shell.get());
        if (configuration !== undefined) await adoptPrinterProfile(context, configuration, snapshot);
      }
      if (stopped) return;
      const sync = await context.store.getSyncStatus();
      if (stopped) return;
      applyChange(context, { sync });
      const failures = await context.store.listFailedSyncEvents(100);
      if (stopped) return;
      applyChange(context, { failures });
    } catch (failure) {
      const held = context.shell.get().bootstrapResult;
      if (isTerminalNotFound(failure) && held !== undefined) {
        if (!stopped) await releaseTerminal(context, held, removedByErpReason(terminalNameOf(held.configuration)));
        return;
      }
      await log(context, 'WARN', 'sync', 'Ciclo de sincronização não concluído', {
        error: failureMessage(failure),
      }).catch(() => undefined);
    } finally {
      holders.syncInFlight = false;
    }
  };

  const stop = startRepeatingTask(tick, SYNC_LOOP_DELAY_MS);
  return () => {
    stopped = true;
    stop();
  };
}
