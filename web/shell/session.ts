// Sign-in against the ERP, the locally stored session that lets the terminal
// start offline, and sign-out.

import { isTerminalNotFound } from '../api/centralApiError';
import { failureText } from '../api/failureText';
import type { AuthUser } from '../api/records';
import type { LocalSession } from '../native/types';
import { applyChange, nowIso, type ShellContext } from './shellState';
import { enterAfterSignIn, removedTerminalReason } from './afterSignIn';
import { log, namesTerminal, terminalNameOf } from './sharedOperations';
import { releaseTerminal } from './terminalRelease';

export const NO_TENANT_ERROR = 'PDV exige usuário vinculado a uma organização';
export const INCOMPLETE_START_ERROR = 'Inicialização local incompleta';
export const EMPTY_ADDRESS_ERROR = 'Informe a URL da API central';
export const SIGN_IN_FAILED_ERROR = 'Falha no login';
export const SIGN_OUT_FAILED_ERROR = 'Falha ao encerrar a sessão';

export async function storeLocalSession(context: ShellContext, user: AuthUser, expiresAt: string): Promise<void> {
  if (!user.tenantId) throw new Error(NO_TENANT_ERROR);
  const session: LocalSession = {
    tenantId: user.tenantId,
    userId: user.id,
    email: user.email,
    userName: user.name,
    accessExpiresAt: expiresAt,
    lastOnlineAt: nowIso(context),
  };
  await context.store.saveLocalSession(session);
}

/** The operator as the stored session remembers them, for an offline start. */
export function userFromSession(session: LocalSession): AuthUser {
  return { id: session.userId, tenantId: session.tenantId, email: session.email, name: session.userName };
}

/** The typed address without the white space around it and one trailing "/". */
export function normalisedAddress(typed: string): string {
  const trimmed = typed.trim();
  return trimmed.endsWith('/') ? trimmed.slice(0, -1) : trimmed;
}

export async function signIn(context: ShellContext, email: string, password: string, apiBaseUrl: string): Promise<void> {
  applyChange(context, { error: '' });
  let result = context.shell.get().bootstrapResult;
  try {
    const client = context.holders.apiClient;
    if (client === undefined || result === undefined) throw new Error(INCOMPLETE_START_ERROR);
    const address = normalisedAddress(apiBaseUrl);
    if (address === '') throw new Error(EMPTY_ADDRESS_ERROR);
    client.setBaseUrl(address);
    if (address !== result.configuration.apiBaseUrl) {
      const configuration = { ...result.configuration, apiBaseUrl: address };
      await context.store.saveTerminalConfiguration(configuration);
      result = { ...result, configuration };
      applyChange(context, { bootstrapResult: result });
    }
    const answer = await client.login(email, password);
    if (!answer.user.tenantId) {
      // Not signed in: the token of an operator the terminal cannot keep goes too.
      client.forgetAccessToken();
      throw new Error(NO_TENANT_ERROR);
    }
    await storeLocalSession(context, answer.user, answer.sessionExpiresAt);
    applyChange(context, { user: answer.user });
    if ((await enterAfterSignIn(context, result, client)) === 'RELEASED') return;
    await log(context, 'INFO', 'session', 'Login online concluído', { userId: answer.user.id });
  } catch (failure) {
    const configuration = result?.configuration;
    let shown = failure;
    if (result !== undefined && namesTerminal(configuration) && isTerminalNotFound(failure)) {
      try {
        await releaseTerminal(context, result, removedTerminalReason(terminalNameOf(configuration)));
        return;
      } catch (releaseFailure) {
        // The sign-in still ends with a text the operator can act on.
        shown = releaseFailure;
      }
    }
    const message = failureText(shown, SIGN_IN_FAILED_ERROR);
    applyChange(context, { error: message });
    await log(context, 'ERROR', 'session', message).catch(() => undefined);
  }
}

/**
 * The token is dropped locally whatever the ERP answers to the logout, so no
 * later request carries the signed-out operator's token anywhere.
 */
export async function signOut(context: ShellContext): Promise<void> {
  const client = context.holders.apiClient;
  if (client !== undefined) {
    await client.logout().catch(() => undefined);
    client.forgetAccessToken();
  }
  await context.store.clearLocalSession();
  applyChange(context, { user: undefined, screen: 'LOGIN', settingsOpen: false });
}

/**
 * "Sair" of the header, "Trocar usuário" and "Voltar ao login": these screens
 * have no place of their own for a failure, so a sign-out the local store
 * refuses leaves its text on the shell's error and the screen as it was.
 */
export async function signOutFromScreen(context: ShellContext): Promise<void> {
  try {
    await signOut(context);
  } catch (failure) {
    applyChange(context, { error: failureText(failure, SIGN_OUT_FAILED_ERROR) });
  }
}

/** "Voltar ao login" of the fatal error screen: no ERP call, just the stored session gone. */
export async function returnToLogin(context: Pick<ShellContext, 'store' | 'reload'>): Promise<void> {
  await context.store.clearLocalSession().catch(() => undefined);
  context.reload();
}

