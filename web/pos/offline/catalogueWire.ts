// How a catalogue's requests cross to its worker. Posting a message copies
// it on the page's main thread in one piece, for as long as the message is
// long, and the page draws and answers no key meanwhile; a snapshot text runs
// to tens of megabytes. So a text the page holds itself (the browser's own
// storage, where there is no host) goes as parts, a turn of the page apart,
// each copied in a moment, and the worker joins them before it reads the
// load. Requests keep their order: one posted while a text is on its way
// waits for it.

import { nextTurn } from '../../native/longTexts';
import type { CatalogueRequest } from './catalogueKeeper';

/** What the worker receives: a request, or one part of the next load's text. */
export type CatalogueMessage = CatalogueRequest | { kind: 'part'; text: string };

/** The length of one part (UTF-16 units; a part may end inside a surrogate pair, joining mends it). */
export const TEXT_PART = 1 << 21;

/** A sender over `post` that splits long load texts into parts and keeps every request in order. */
export function partedSender(post: (message: CatalogueMessage) => void, isOpen: () => boolean): (request: CatalogueRequest) => void {
  let sending: Promise<void> = Promise.resolve();
  const send = async (request: CatalogueRequest): Promise<void> => {
    if (request.kind !== 'load' || request.text.length <= TEXT_PART) {
      if (isOpen()) post(request);
      return;
    }
    const { text } = request;
    for (let at = 0; at < text.length; at += TEXT_PART) {
      if (!isOpen()) return;
      post({ kind: 'part', text: text.slice(at, at + TEXT_PART) });
      await nextTurn();
    }
    if (isOpen()) post({ ...request, text: '' });
  };
  return (request) => {
    // A failed post (the worker is gone) must not keep later requests back;
    // the worker's own error reaches the catalogue through its error event.
    sending = sending.then(() => send(request)).catch(() => undefined);
  };
}

/** The worker's side: gathers parts and hands on each request with its whole text. */
export function partJoiner(handle: (request: CatalogueRequest) => void): (message: CatalogueMessage) => void {
  let parts: string[] = [];
  return (message) => {
    if (message.kind === 'part') {
      parts.push(message.text);
      return;
    }
    if (message.kind === 'load' && parts.length > 0) {
      const text = parts.join('') + message.text;
      parts = [];
      handle({ ...message, text });
      return;
    }
    handle(message);
  };
}
