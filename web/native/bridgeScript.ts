// The host's bridge object, `window.pdvHost`: invoke(command, args, options)
// posts one message to the host and settles with the result, or rejects with
// the bare message text (a string, not an Error). The host injects this
// script, built alone as one classic script (bridgeScriptMain.ts), into its
// pages before their first script runs.
//
// Each payload crosses once, and a long one never as one script-message
// string (the window would convert it whole on its main thread). The message
// is the JSON text of {command, args}, except that an argument that is a long
// text (the offline snapshot) is left out of it: it is uploaded to the
// private scheme (longTexts.ts), or was uploaded already by whoever holds it
// (`uploadedTexts`, a worker), and the message becomes {call, texts} naming
// each by its token. A reply "ok:" + JSON is parsed here; a result that is
// one text comes as {text}, or when long as {bulk: token}, which is fetched
// and decoded a piece at a time as it arrives, or with `keepLongAnswer`
// handed on as {longAnswer: token} for a worker to fetch. A string with a
// lone surrogate stays inside the JSON text, where the host refuses it,
// since UTF-8 cannot carry it.

import { failureMessage } from './failureMessage';
import type { HostBridge, InvokeOptions, LongAnswer } from './hostBridge';
import { isLongText, readLongAnswer, uploadText } from './longTexts';

declare global {
  interface String {
    isWellFormed(): boolean;
  }
}

/** The long text of an argument, as the host reads it from a posted message. */
interface BulkText {
  bulk: string;
}

/** What the script posts: the JSON text itself, or the call with its long texts named by token. */
export type PostedMessage = string | { call: string; texts: Record<string, BulkText> };

/** The host's script-message handler: its promise settles with the host's reply. */
export interface MessageHandler {
  postMessage(message: PostedMessage): Promise<unknown>;
}

const INVALID_REPLY_MESSAGE = 'invalid reply from the host';

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

const crossesByScheme = (value: unknown): value is string => typeof value === 'string' && isLongText(value) && value.isWellFormed();

async function messageOf(command: unknown, args: unknown, options: InvokeOptions | undefined): Promise<PostedMessage> {
  const call = { command: String(command), args: args === undefined ? {} : args };
  if (!isPlainObject(args)) return JSON.stringify(call);
  const uploaded = options?.uploadedTexts ?? {};
  const longTexts = Object.entries(args).filter(
    (entry): entry is [string, string] => !Object.hasOwn(uploaded, entry[0]) && crossesByScheme(entry[1]),
  );
  const uploadedNames = Object.keys(uploaded);
  if (longTexts.length === 0 && uploadedNames.length === 0) return JSON.stringify(call);

  const small: Record<string, unknown> = { ...args };
  const texts: Record<string, BulkText> = {};
  for (const name of uploadedNames) {
    delete small[name];
    texts[name] = { bulk: String(uploaded[name]) };
  }
  for (const [name, value] of longTexts) {
    delete small[name];
    texts[name] = { bulk: await uploadText(value) };
  }
  return { call: JSON.stringify({ command: call.command, args: small }), texts };
}

function answerOf(reply: unknown, options: InvokeOptions | undefined): unknown {
  if (typeof reply === 'string' && reply.startsWith('ok:')) return JSON.parse(reply.slice(3));
  // The bridge's contract: a refusal is the host's bare message text.
  // eslint-disable-next-line @typescript-eslint/only-throw-error
  if (typeof reply === 'string' && reply.startsWith('error:')) throw reply.slice(6);
  if (isPlainObject(reply) && typeof reply.text === 'string') return reply.text;
  if (isPlainObject(reply) && typeof reply.bulk === 'string') {
    if (options?.keepLongAnswer === true) return { longAnswer: reply.bulk } satisfies LongAnswer;
    return readLongAnswer(reply.bulk);
  }
  // eslint-disable-next-line @typescript-eslint/only-throw-error
  throw INVALID_REPLY_MESSAGE;
}

/** The bridge object over the host's handler. */
export function createBridge(handler: MessageHandler): HostBridge {
  return {
    invoke: (command, args, options) =>
      messageOf(command, args, options)
        .then((posted) => handler.postMessage(posted))
        .then((reply) => answerOf(reply, options))
        .catch((error: unknown) => {
          // eslint-disable-next-line @typescript-eslint/only-throw-error
          throw failureMessage(error);
        }),
  };
}
