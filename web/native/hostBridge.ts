// The page's one way to the desktop host. The host injects its bridge object
// as `window.pdvHost` before the page's first script runs; outside the host
// (an ordinary browser) the object is absent.

import type { Check } from './recordChecks';

/** A host answer that is not the record its command answers with. */
const HOST_INVALID_ANSWER_MESSAGE = 'Resposta inválida do aplicativo';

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
 * A refusal of the host as the page reads every failure: an Error whose
 * message is the host's text, unchanged, with the command in its cause. The
 * bridge refuses with the bare text (bridgeScript.ts), a stand-in host in a
 * test may refuse with an Error, which passes as it is; anything else carries
 * no text and becomes an Error without one, so the reader's fallback shows.
 */
function hostRefusal(command: string, failure: unknown): Error {
  if (failure instanceof Error) return failure;
  return new Error(typeof failure === 'string' ? failure : '', { cause: { command } });
}

/**
 * Calls one host command. Resolves with the command's decoded JSON result
 * (null for commands that answer nothing), unchecked; rejects with an Error
 * whose message is the host's own text (`hostRefusal`), so every caller
 * reads one kind of failure. An answer the page keeps goes through
 * `invokeChecked`.
 */
export async function invokeCommand(command: string, args: Record<string, unknown> = {}, options?: InvokeOptions): Promise<unknown> {
  const bridge = typeof window !== 'undefined' ? window.pdvHost : undefined;
  if (bridge == null) throw new Error('Comando disponível apenas no aplicativo instalado');
  try {
    return await bridge.invoke(command, args, options);
  } catch (failure) {
    throw hostRefusal(command, failure);
  }
}

/**
 * `invokeCommand` for an answer the page keeps: it resolves only with an
 * answer that passes the check, and rejects any other answer with an Error of
 * HOST_INVALID_ANSWER_MESSAGE (the command named in its cause), so a host the
 * page does not understand is reported where its answer enters rather than as
 * a fault somewhere later. The host's own refusals pass on as invokeCommand
 * gives them.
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
