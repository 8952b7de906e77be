// The page's one way to the desktop host. The host injects its bridge object
// as `window.pdvHost` before the page's first script runs; outside the host
// (an ordinary browser) the object is absent.

import type { Check } from './recordChecks';

/** A host answer that is not the record its command answers with. */
export const HOST_INVALID_ANSWER_MESSAGE = 'Resposta inválida do aplicativo';

/** How one call treats long texts (texts that cross by the private scheme, native/longTexts.ts). */
export interface InvokeOptions {
  /** Arguments uploaded already (`uploadText`, `uploadBytes`), by name, each given by its token. */
  uploadedTexts?: Record<string, string>;
  /**
   * A result that is a long text is handed on as its token (a LongAnswer) instead of being read on this
   * thread; a short one still comes as the text itself. The token is good for one fetch, within two minutes.
   */
  keepLongAnswer?: boolean;
}

/** A long text result left with the host, for whoever reads it (`readLongAnswer`, `fetchLongAnswer`). */
export interface LongAnswer {
  readonly longAnswer: string;
}

export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
}

declare global {
  interface Window {
    pdvHost?: HostBridge;
  }
}

/** Asked anew at every call: the bridge may appear or go away between calls in tests. */
export function isNativeShell(): boolean {
  return typeof window !== 'undefined' && window.pdvHost != null;
}

/**
 * Calls one host command. Resolves with the command's decoded JSON result
 * (null for commands that answer nothing), unchecked; rejects with the host's
 * failure value, which for every command of this system is the bare message
 * text. An answer the page keeps goes through `invokeChecked`.
 */
export function invokeCommand(command: string, args: Record<string, unknown> = {}, options?: InvokeOptions): Promise<unknown> {
  const bridge = typeof window !== 'undefined' ? window.pdvHost : undefined;
  if (bridge == null) {
    return Promise.reject(new Error('Comando disponível apenas no aplicativo instalado'));
  }
  return bridge.invoke(command, args, options);
}

/**
 * `invokeCommand` for an answer the page keeps: it resolves only with an
 * answer that passes the check, and rejects any other answer with an Error of
 * HOST_INVALID_ANSWER_MESSAGE (the command named in its cause), so a host the
 * page does not understand is reported where its answer enters rather than as
 * a fault somewhere later. The host's own refusals pass on unchanged.
 */
export async function invokeChecked<T>(
  command: string,
  args: Record<string, unknown>,
  check: Check<T>,
  options?: InvokeOptions,
): Promise<T> {
  const answer = await invokeCommand(command, args, options);
  if (!check(answer)) throw new Error(HOST_INVALID_ANSWER_MESSAGE, { cause: { command } });
  return answer;
}
