// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { CatalogueRequest } from './catalogueKeeper';
import { partJoiner, partedSender, TEXT_PART, type CatalogueMessage } from './catalogueWire';

/** A sender whose messages reach a joiner at once, as a worker's would; gives what the worker handled. */
function wire(open = () => true) {
  const posted: CatalogueMessage[] = [];
  const handled: CatalogueRequest[] = [];
  const join = partJoiner((request) => handled.push(request));
  const send = partedSender((message) => {
    posted.push(message);
    join(message);
  }, open);
  return { send, posted, handled };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
const until = async (done: () => boolean) => {
  while (!done()) await settle();
};

describe('the catalogue wire', () => {
  it('sends a long text in parts that join back to the same text, a surrogate pair cut included', async () => {
    // The pair "😀" straddles the end of the first part.
    const text = 'a'.repeat(TEXT_PART - 1) + '😀' + 'ç'.repeat(TEXT_PART + 7);
    const { send, posted, handled } = wire();
    send({ kind: 'load', text, origin: 'answer' });
    await until(() => handled.length === 1);
    const parts = posted.filter((message) => message.kind === 'part');
    expect(parts).toHaveLength(3);
    expect(parts[0].text.charCodeAt(TEXT_PART - 1)).toBe(0xd83d); // the pair's first half ends the first part
    expect(handled[0]).toEqual({ kind: 'load', text, origin: 'answer' });
  });

  it('keeps a search posted while a text is on its way behind the load, and sends short loads whole', async () => {
    const { send, posted, handled } = wire();
    send({ kind: 'load', text: 'x'.repeat(TEXT_PART * 2), origin: 'stored' });
    send({ kind: 'lookUp', ask: 1, text: 'café', code: '', rows: 10 });
    send({ kind: 'load', text: '{}', origin: 'stored' });
    await until(() => handled.length === 3);
    expect(handled.map((request) => request.kind)).toEqual(['load', 'lookUp', 'load']);
    expect(posted.at(-1)).toEqual({ kind: 'load', text: '{}', origin: 'stored' });
  });

  it('sends nothing more once the worker is closed', async () => {
    let open = true;
    const { send, posted } = wire(() => open);
    send({ kind: 'load', text: 'x'.repeat(TEXT_PART * 3), origin: 'stored' });
    open = false;
    await settle();
    expect(posted.length).toBeLessThanOrEqual(1);
    expect(posted.some((message) => message.kind === 'load')).toBe(false);
  });
});
