// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { bodyTextOf } from './bodyText';

/** A response whose body arrives in the given pieces. */
function answerIn(pieces: number[][]): Response {
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const piece of pieces) controller.enqueue(new Uint8Array(piece));
      controller.close();
    },
  });
  return new Response(stream);
}

describe('bodyTextOf', () => {
  const utf8 = (text: string) => [...new TextEncoder().encode(text)];
  it.each([
    ['one piece', [utf8('{"name":"Pão"}')], '{"name":"Pão"}'],
    // "ç" (C3 A7) and "😀" (F0 9F 98 80) split across pieces
    ['characters split across pieces', [[0x61, 0xc3], [0xa7, 0xf0, 0x9f], [0x98, 0x80]], 'aç😀'],
    ['a leading byte-order mark', [[0xef, 0xbb, 0xbf, 0x7b], [0x7d]], '{}'],
    ['bytes that are not UTF-8', [[0x61, 0xff, 0x62]], 'a\ufffdb'],
    ['a sequence cut at the end', [[0x61, 0xe2, 0x82]], 'a\ufffd'],
    ['no body at all', [], ''],
  ])('decodes %s as Response.text() does', async (_name, pieces, expected) => {
    expect(await bodyTextOf(answerIn(pieces))).toBe(expected);
    expect(await answerIn(pieces).text()).toBe(expected);
  });
});
