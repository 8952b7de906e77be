// The boot of the page: the local store first, then the ERP client and the
// device set, then a renewal of the stored session, and the screen to show.
// The stored snapshot is read and indexed meanwhile, off the page's main
// thread: the sign-in screen and an online start (which downloads a fresh
// one) do not wait for it; only an offline start, which sells from it, does.

import { CentralApiError, isTerminalNotFound } from '../api/centralApiError';
import { failureText } from '../api/failureText';
import type { BootstrapResult } from '../native/types';
import { applyChange, configurationOf, EMPTY_SYNC_STATUS, type ShellContext } from './shellState';
import { enterAfterSignIn, removedTerminalReason } from './afterSignIn';
import { holdSnapshot, namesTerminal, replaceDevices, terminalNameOf } from './sharedOperations';
import { NO_TENANT_ERROR, storeLocalSession, userFromSession } from './session';
import { releaseTerminal } from './terminalRelease';

export const LOCAL_START_FAILED_ERROR = 'Falha ao iniciar banco local';

/**
 * The ERP itself refused the session: an offline start would open the
 * workspace for an operator whose session was revoked. Unreachable servers,
 * aborts and other answers keep the offline start.
 */
function sessionRefused(failure: unknown): boolean {
  return failure instanceof CentralApiError && (failure.status === 401 || failure.status === 403);
}

/** How the read of the stored snapshot ended: nothing, or the failure to show where it was needed. */
type StoredRead = Promise<{ failure: unknown } | undefined>;

/**
 * Reads the stored snapshot into the catalogue and puts it in use, unless by
 * then a snapshot loaded later is in use, or the configuration no longer
 * names its terminal (the boot released it meanwhile). Never fails.
 */
async function readStoredSnapshot(context: ShellContext): StoredRead {
  try {
    const header = await context.catalogue.load(context.store.getSyncSnapshot(), 'stored');
    if (header === undefined) return undefined;
    if (header.terminalId !== configurationOf(context.shell.get())?.terminalId) {
      context.catalogue.discard(header);
    } else {
      holdSnapshot(context, header);
    }
    return undefined;
  } catch (failure) {
    return { failure };
  }
}

/** The sign-in screen shows a failed read of the stored snapshot, as the boot's own failures, once it is known. */
function showStoredReadFailure(context: ShellContext, storedRead: StoredRead): void {
  void storedRead.then((outcome) => {
    const { screen, error, user } = context.shell.get();
    if (outcome === undefined || screen !== 'LOGIN' || error !== '' || user !== undefined) return;
    applyChange(context, { error: failureText(outcome.failure, LOCAL_START_FAILED_ERROR) });
  });
}

/**
 * Never leaves the loading screen up for good once the local store has
 * answered: a failure of a later step (a release the store refuses, a log it
 * cannot write) ends on the sign-in screen with its text.
 */
export async function boot(context: ShellContext): Promise<void> {
  try {
    await bootSteps(context);
  } catch (failure) {
    if (context.shell.get().bootstrapResult === undefined) throw failure;
    applyChange(context, { error: failureText(failure, LOCAL_START_FAILED_ERROR), screen: 'LOGIN' });
  }
}

async function bootSteps(context: ShellContext): Promise<void> {
  let result: BootstrapResult;
  let storedRead: StoredRead;
  try {
    result = await context.store.loadBootstrap();
    applyChange(context, { bootstrapResult: result });
    storedRead = readStoredSnapshot(context);
    applyChange(context, { sync: result.sync ?? EMPTY_SYNC_STATUS });
    context.holders.apiClient = context.makeClient(result.configuration.apiBaseUrl, result.device);
    await replaceDevices(context, result.configuration);
    if (result.configuration.autoFullscreen && result.native) {
      context.store.setFullscreen(true).catch(() => undefined);
    }
  } catch (failure) {
    applyChange(context, { error: failureText(failure, LOCAL_START_FAILED_ERROR), screen: 'LOGIN' });
    return;
  }

  const stored = result.session ?? undefined;
  if (stored === undefined) {
    applyChange(context, { screen: 'LOGIN' });
    showStoredReadFailure(context, storedRead);
    return;
  }
  const usableOffline = Date.parse(stored.accessExpiresAt) > context.now();
  const configuration = result.configuration;
  const client = context.holders.apiClient;

  try {
    const answer = await client.refresh();
    if (!answer.user.tenantId) {
      // The ERP answered for an operator the terminal cannot keep: no offline
      // start under the old organisation, and the token goes too, so nothing
      // is sent with it once the terminal is online.
      client.forgetAccessToken();
      applyChange(context, { user: undefined, error: NO_TENANT_ERROR, screen: 'LOGIN' });
      return;
    }
    applyChange(context, { user: answer.user });
    await storeLocalSession(context, answer.user, answer.sessionExpiresAt);
    await enterAfterSignIn(context, result, client);
    return;
  } catch (failure) {
    if (namesTerminal(configuration) && isTerminalNotFound(failure)) {
      await releaseTerminal(context, result, removedTerminalReason(terminalNameOf(configuration)));
      return;
    }
    if (usableOffline && namesTerminal(configuration) && !sessionRefused(failure)) {
      // The counter sells from the stored snapshot: it is in use before the workspace shows.
      const read = await storedRead;
      if (read !== undefined) {
        applyChange(context, { error: failureText(read.failure, LOCAL_START_FAILED_ERROR), user: undefined, screen: 'LOGIN' });
        return;
      }
      applyChange(context, { user: userFromSession(stored), connectivity: 'OFFLINE', screen: 'WORKSPACE' });
      return;
    }
  }
  applyChange(context, { user: undefined, screen: 'LOGIN' });
  showStoredReadFailure(context, storedRead);
}
