// @vitest-environment node
// A snapshot read as it arrives refuses exactly what JSON.parse and the
// snapshot's check of the whole text refuse, with the origin's message:
// each case is read whole and a byte at a time, and compared with what
// JSON.parse and isSyncSnapshot make of the whole text.

import { describe, expect, it } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { isSyncSnapshot } from '../../api/recordShapes';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE, type SnapshotOrigin } from './offlineCatalogue';
import { createSnapshotStream, refusalOf } from './snapshotStream';

const P = '{"id":"p1","name":"Café","sku":"C1","barcodes":[{"code":"111"}]}';
const Q = '{"id":"p2","name":"Chá"}';

/** A text, and what reading it gives: 'refused', or the products' count. */
const CASES: [string, string, 'refused' | number][] = [
  ['a snapshot', `{"terminalId":"t1","products":[${P},${Q}]}`, 2],
  ['an empty object', '{}', 0],
  ['white space everywhere', ` \r\n\t{ "products" : [ ${P} , ${Q} ] , "users" : [ ] } \n`, 2],
  ['products null', '{"products":null}', 0],
  ['no text', '', 'refused'],
  ['white space only', ' \n ', 'refused'],
  ['null', 'null', 'refused'],
  ['a list', `[${P}]`, 'refused'],
  ['a number', '7', 'refused'],
  ['products a number', '{"products":7}', 'refused'],
  ['products an object', '{"products":{"count":3}}', 'refused'],
  ['products a text', '{"products":"[]"}', 'refused'],
  ['a product that is a number', `{"products":[${P},7]}`, 'refused'],
  ['a product that is a list', `{"products":[[${P}]]}`, 'refused'],
  ['a product without an id', '{"products":[{"name":"x"}]}', 'refused'],
  ['a product whose id is a number', '{"products":[{"id":1}]}', 'refused'],
  ['a product whose barcode is no text', '{"products":[{"id":"a","barcodes":[{"code":7}]}]}', 'refused'],
  ['a variant without an id', '{"products":[{"id":"a","variants":[{"name":"v"}]}]}', 'refused'],
  ['a product member nobody checks', '{"products":[{"id":"a","anything":[1,{"b":null}]}]}', 1],
  ['another member refused by the check', `{"terminalId":7,"products":[${P}]}`, 'refused'],
  ['a policy refused by the check', '{"policy":{"enabled":"yes"}}', 'refused'],
  ['a context terminal without its status', '{"context":{"terminal":{}}}', 0],
  ['repeated products, the last one good', `{"products":[7],"products":[${P}]}`, 1],
  ['repeated products, the last one null', `{"products":[${P}],"products":null}`, 0],
  ['repeated products, the last one bad', `{"products":[${P}],"products":[{"id":2}]}`, 'refused'],
  ['repeated products, the last one no list', `{"products":[${P}],"products":7}`, 'refused'],
  ['an escaped products key', '{"\\u0070roducts":[7]}', 'refused'],
  ['an escaped products key, good', `{"\\u0070roducts":[${P}]}`, 1],
  ['a nested products key', `{"context":{"products":[7]},"products":[${Q}]}`, 1],
  ['a cut text', `{"products":[${P}`, 'refused'],
  ['a cut product', `{"products":[${P.slice(0, 20)}`, 'refused'],
  ['a cut string', '{"products":[{"id":"p1', 'refused'],
  ['a comma after the last product', `{"products":[${P},]}`, 'refused'],
  ['a comma before the first product', `{"products":[,${P}]}`, 'refused'],
  ['two commas between products', `{"products":[${P},,${Q}]}`, 'refused'],
  ['no comma between products', `{"products":[${P} ${Q}]}`, 'refused'],
  ['a colon between products', `{"products":[${P}:${Q}]}`, 'refused'],
  ['products closed by a brace', `{"products":[${P}}`, 'refused'],
  ['a product closed by a bracket', '{"products":[{"id":"a"]]}', 'refused'],
  ['a comma after the last member', `{"products":[${P}],}`, 'refused'],
  ['no comma between members', `{"products":[${P}] "users":[]}`, 'refused'],
  ['a member without its colon', `{"products" [${P}]}`, 'refused'],
  ['a member without its value', '{"users":}', 'refused'],
  ['a key that is no string', '{products:[]}', 'refused'],
  ['a key with a bad escape', '{"a\\x":1}', 'refused'],
  ['a products key with a bad escape', '{"product\\s":[]}', 'refused'],
  ['more after the snapshot', `{"products":[${P}]} {}`, 'refused'],
  ['a brace after the snapshot', `{"products":[${P}]}}`, 'refused'],
  ['a bad number in a product', '{"products":[{"id":"a","x":01}]}', 'refused'],
  ['a bad word in a product', '{"products":[{"id":"a","x":tru}]}', 'refused'],
  ['a bad number in a member', '{"generatedAt":1.}', 'refused'],
  ['two values in a member', '{"users":[] []}', 'refused'],
  ['a raw line break inside a name', '{"products":[{"id":"a","name":"x\ny"}]}', 'refused'],
  ['an escaped quote and backslash in a name', '{"products":[{"id":"a","name":"x\\"]},{\\\\"}]}', 1],
  ['a lone surrogate escaped', '{"products":[{"id":"\\ud800"}]}', 1],
  ['a byte order mark in the text itself', `\uFEFF{"products":[${P}]}`, 'refused'],
];

const MESSAGES: [SnapshotOrigin, string][] = [
  ['answer', INVALID_ANSWER_MESSAGE],
  ['stored', STORED_SNAPSHOT_UNREADABLE_MESSAGE],
];

/** What reading the bytes gives, fed in pieces of `size` bytes (all at once for 0). */
function streamed(bytes: Uint8Array, origin: SnapshotOrigin, size: number): string | number {
  try {
    const stream = createSnapshotStream(origin);
    if (size === 0) stream.feed(bytes);
    else for (let at = 0; at < bytes.length; at += size) stream.feed(bytes.subarray(at, at + size));
    return stream.finish().header.productCount;
  } catch (failure) {
    return failure instanceof Error ? failure.message : String(failure);
  }
}

/** What JSON.parse and the snapshot's check make of the whole text: its products' count, or the origin's refusal. */
function whole(text: string, origin: SnapshotOrigin): string | number {
  let snapshot: unknown;
  try {
    snapshot = JSON.parse(text);
  } catch {
    return refusalOf(origin);
  }
  if (!isSyncSnapshot(snapshot)) return refusalOf(origin);
  return Array.isArray(snapshot.products) ? snapshot.products.length : 0;
}

describe.each(MESSAGES)('a snapshot read as it arrives, from the %s', (origin, message) => {
  it.each(CASES)('%s: as the whole text is read', (_, text, outcome) => {
    const expected = outcome === 'refused' ? message : outcome;
    expect(whole(text, origin)).toBe(expected);
    const bytes = new TextEncoder().encode(text);
    expect([streamed(bytes, origin, 0), streamed(bytes, origin, 1), streamed(bytes, origin, 5)]).toEqual([expected, expected, expected]);
  });

  it.each([
    ['a bad byte in a product', (bytes: Uint8Array) => bytes.indexOf(0xc3)],
    ['a bad byte in another member', (bytes: Uint8Array) => bytes.indexOf(0x65)],
    ['a bad byte between products', (bytes: Uint8Array) => Buffer.from(bytes).indexOf(`},${Q}`) + 1],
  ])('refuses text that is no UTF-8: %s', (_, where) => {
    const bytes = new TextEncoder().encode(`{"users":[{"id":"e"}],"products":[${P},${Q}]}`);
    const bad = Uint8Array.from(bytes);
    bad[where(bytes)] = 0xff;
    expect([streamed(bad, origin, 0), streamed(bad, origin, 3)]).toEqual([message, message]);
  });
});

describe('the header of a snapshot read as it arrives', () => {
  it('holds every member but the products, as the whole text parses them, with the count', () => {
    const text = `{"b":1,"products":[${P}],"a":{"x":[1,"]"]},"b":2,"__proto__":{"c":3},"productCount":9}`;
    const stream = createSnapshotStream('answer');
    stream.feed(new TextEncoder().encode(text));
    const { header } = stream.finish();
    const { products, ...rest } = JSON.parse(text) as { products: unknown[] };
    expect(header).toEqual({ ...rest, productCount: products.length });
    expect(Object.keys(header)).toEqual(['b', 'a', '__proto__', 'productCount']);
  });
});
