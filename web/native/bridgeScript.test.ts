// The bridge object over a stand-in for the host's handler: what it posts,
// how each form of reply settles, and the long texts on the private scheme
// (fetch stood in for here; the real window has its own test).
import { describe, expect, it, vi } from 'vitest';

import { createBridge, type PostedMessage } from './bridgeScript';
import { ANSWER_PATH, LONG_TEXT, LONG_TEXT_LOST_MESSAGE, UPLOAD_MARK_HEADER, UPLOAD_MARK_VALUE, UPLOAD_PATH } from './longTexts';

function bridgeAnswering(reply: unknown) {
  const posted: PostedMessage[] = [];
  const bridge = createBridge({
    postMessage: async (message) => {
      posted.push(message);
      return reply;
    },
  });
  return { bridge, posted };
}

const settled = (promise: Promise<unknown>) =>
  promise.then(
    (value) => ({ value }),
    (failure: unknown) => ({ failure }),
  );

describe('the bridge script', () => {
  it.each([
    ['ok: with JSON', 'ok:{"a":[1,2]}', undefined, { value: { a: [1, 2] } }],
    ['ok: with null', 'ok:null', undefined, { value: null }],
    ['error: as the bare text', 'error:PIN inválido', undefined, { failure: 'PIN inválido' }],
    ['{text}', { text: 'the text' }, undefined, { value: 'the text' }],
    ['{text} when a long answer is kept', { text: 'short' }, { keepLongAnswer: true }, { value: 'short' }],
    ['{bulk} kept as its token', { bulk: 'tok-1' }, { keepLongAnswer: true }, { value: { longAnswer: 'tok-1' } }],
    ['anything else', { other: 1 }, undefined, { failure: 'invalid reply from the host' }],
    ['a number', 7, undefined, { failure: 'invalid reply from the host' }],
  ])('settles a reply of %s', async (_name, reply, options, outcome) => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const { bridge } = bridgeAnswering(reply);
    expect(await settled(bridge.invoke('cmd', {}, options))).toEqual(outcome);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('reads a {bulk} reply from the scheme by its token, and a failed fetch ends with its own message', async () => {
    const fetch = vi.fn(async (_address: string, _init?: RequestInit) => new Response('Café — 😀'));
    vi.stubGlobal('fetch', fetch);
    const { bridge } = bridgeAnswering({ bulk: 'tok/2' });
    await expect(bridge.invoke('get_sync_snapshot', {})).resolves.toBe('Café — 😀');
    expect(fetch.mock.calls[0]?.[0]).toBe(`${ANSWER_PATH}tok%2F2`);

    for (const failing of [
      async () => {
        throw new TypeError('Load failed');
      },
      async () => new Response('no such answer', { status: 404 }),
      async () => new Response(new Uint8Array([0xff, 0xfe])),
    ]) {
      vi.stubGlobal('fetch', vi.fn(failing));
      expect(await settled(bridge.invoke('get_sync_snapshot', {}))).toEqual({ failure: LONG_TEXT_LOST_MESSAGE });
    }
  });

  it('posts small arguments as the JSON text itself', async () => {
    const { bridge, posted } = bridgeAnswering('ok:null');
    await bridge.invoke('set_fullscreen', { fullscreen: true });
    await bridge.invoke('bootstrap', undefined as unknown as Record<string, unknown>);
    expect(posted).toEqual(['{"command":"set_fullscreen","args":{"fullscreen":true}}', '{"command":"bootstrap","args":{}}']);
  });

  it('names texts uploaded already by their tokens, uploading nothing itself', async () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const { bridge, posted } = bridgeAnswering('ok:null');
    await bridge.invoke('save_sync_snapshot', { terminalId: 't-1', payloadJson: 'left out' }, { uploadedTexts: { payloadJson: 'tok-9' } });
    expect(posted).toEqual([
      { call: '{"command":"save_sync_snapshot","args":{"terminalId":"t-1"}}', texts: { payloadJson: { bulk: 'tok-9' } } },
    ]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('uploads a long argument, marked as bytes, and names it by the token the host gave', async () => {
    const bodies: { address: string; init: RequestInit | undefined }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (address: string, init?: RequestInit) => {
        bodies.push({ address, init });
        return new Response('tok-up');
      }),
    );
    const { bridge, posted } = bridgeAnswering('ok:null');
    const long = 'ç'.repeat(LONG_TEXT);
    await bridge.invoke('save_sync_snapshot', { terminalId: 't-1', payloadJson: long });
    expect(posted).toEqual([
      { call: '{"command":"save_sync_snapshot","args":{"terminalId":"t-1"}}', texts: { payloadJson: { bulk: 'tok-up' } } },
    ]);
    expect(bodies).toHaveLength(1);
    expect(bodies[0]?.address).toBe(UPLOAD_PATH);
    expect(bodies[0]?.init?.method).toBe('POST');
    expect(bodies[0]?.init?.headers).toEqual({ [UPLOAD_MARK_HEADER]: UPLOAD_MARK_VALUE });
    expect((bodies[0]?.init?.body as Uint8Array).length).toBe(2 * LONG_TEXT);

    // A long text UTF-8 cannot carry, or one just short of the size, stays in the JSON.
    posted.length = 0;
    const broken = 'x'.repeat(LONG_TEXT) + '\ud800';
    const short = 'x'.repeat(LONG_TEXT - 1);
    await bridge.invoke('save_sync_snapshot', { payloadJson: broken });
    await bridge.invoke('save_sync_snapshot', { payloadJson: short });
    expect(posted).toEqual([
      JSON.stringify({ command: 'save_sync_snapshot', args: { payloadJson: broken } }),
      JSON.stringify({ command: 'save_sync_snapshot', args: { payloadJson: short } }),
    ]);
    expect(bodies).toHaveLength(1);
  });

  it('ends a refused upload with its own message and posts nothing', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 500 })));
    const { bridge, posted } = bridgeAnswering('ok:null');
    expect(await settled(bridge.invoke('save_sync_snapshot', { payloadJson: 'x'.repeat(LONG_TEXT) }))).toEqual({
      failure: LONG_TEXT_LOST_MESSAGE,
    });
    expect(posted).toEqual([]);
  });
});
