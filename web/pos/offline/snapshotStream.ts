// A snapshot's text read into its header and compact catalogue while its
// bytes are still arriving. Each piece is walked for the places of the
// products (snapshotWalker.ts); the products found so far are parsed a batch
// at a time, each checked as the snapshot's check checks it, their names and
// codes taken, and the parsed objects dropped at once, so no tree of the
// whole catalogue is ever built and only the last batch and the snapshot's
// other members (small) are left once the last byte is in. A text is refused
// exactly when JSON.parse and isSyncSnapshot of the whole would refuse it,
// with the origin's message.

import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { isProduct, isSyncSnapshot } from '../../api/recordShapes';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import { codeIndexOf, hashOf } from './codeIndex';
import { NAME_END, type CompactCatalogue } from './compactCatalogue';
import { addProductCodes, lowerNameOf, STORED_SNAPSHOT_UNREADABLE_MESSAGE, type SnapshotOrigin } from './offlineCatalogue';
import { createSnapshotWalker } from './snapshotWalker';

export interface ReadSnapshot {
  header: SnapshotHeader;
  catalogue: CompactCatalogue;
}

export interface SnapshotStream {
  /** Takes the text's next bytes; throws the refusal as soon as the text cannot be a snapshot. */
  feed(piece: Uint8Array): void;
  /** Once the last piece is in: the header and the catalogue, or the refusal thrown. */
  finish(): ReadSnapshot;
  /** How far the walk has come in the last "products" array. */
  walked(): Walked;
}

export interface Walked {
  /** Products found so far. */
  products: number;
  /** The bytes from the first one's start to the last one's end (0 before the first). */
  bytes: number;
  /** The bytes before the first one (the text's other members, so far). */
  before: number;
}

interface SnapshotStreamOptions {
  /** A byte order mark before the text is left out (as a decoder of a response's body does). */
  skipByteOrderMark?: boolean;
  /** The text's length when it is known, so its bytes are gathered without growing. */
  expectedLength?: number;
}

/** How many bytes of products are parsed in one go: few enough that the batch dies young, enough that a parse is not a call per product. */
const BATCH_BYTES = 1 << 16;

const BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];

export function refusalOf(origin: SnapshotOrigin): string {
  return origin === 'answer' ? INVALID_ANSWER_MESSAGE : STORED_SNAPSHOT_UNREADABLE_MESSAGE;
}

/** A list of 32-bit integers that grows as it is filled. */
class IntList<A extends Int32Array<ArrayBuffer> | Uint32Array<ArrayBuffer>> {
  length = 0;
  constructor(
    private values: A,
    private readonly make: (length: number) => A,
  ) {}
  push(value: number): void {
    if (this.length === this.values.length) {
      const grown = this.make(this.values.length * 2);
      grown.set(this.values);
      this.values = grown;
    }
    this.values[this.length] = value;
    this.length += 1;
  }
  at(index: number): number {
    return this.values[index];
  }
  /** The values as an array of their own length. */
  done(): A {
    if (this.values.length === this.length) return this.values;
    const trimmed = this.make(this.length);
    trimmed.set(this.values.subarray(0, this.length));
    return trimmed;
  }
}

const ints = (length = 1024) => new IntList(new Int32Array(length), (size) => new Int32Array(size));

/** What one "products" array has given so far. */
function productsGathered() {
  const nameStart = ints();
  nameStart.push(0);
  const keyStart = ints();
  keyStart.push(0);
  return {
    /** Product p's JSON is at [bounds[2p], bounds[2p + 1]). */
    bounds: ints(),
    /** Products parsed and taken in so far (the rest of bounds waits for its batch). */
    taken: 0,
    /** Every product taken passed its check. */
    sound: true,
    names: new Array<string>(),
    nameStart,
    keys: new Array<string>(),
    keyStart,
    positions: ints(),
    hashes: new IntList(new Uint32Array(1024), (size) => new Uint32Array(size)),
  };
}

export function createSnapshotStream(origin: SnapshotOrigin, options: SnapshotStreamOptions = {}): SnapshotStream {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  let text = new Uint8Array(Math.max(options.expectedLength ?? 0, 1 << 16));
  let length = 0;
  let markDecided = options.skipByteOrderMark !== true;
  let gathered = productsGathered();
  /** The other members: [keyStart, keyEnd, valueStart, valueEnd] each. */
  const members: number[] = [];
  /** The last "products" member: an array (gathered), a value that is none (its bytes), or none yet. */
  let lastProducts: 'array' | { start: number; end: number } | undefined;

  const decode = (start: number, end: number) => decoder.decode(text.subarray(start, end));

  /** Parses and takes in the products whose places are known and not yet taken. */
  const takeBatch = () => {
    const first = gathered.taken;
    const last = gathered.bounds.length / 2;
    if (first === last) return;
    const { bounds } = gathered;
    const parsed: unknown = JSON.parse(`[${decode(bounds.at(2 * first), bounds.at(2 * last - 1))}]`);
    if (!Array.isArray(parsed) || parsed.length !== last - first) throw new Error('the products did not parse as they were walked');
    gathered.taken = last;
    if (!gathered.sound) return;
    const names: string[] = [];
    const keys: string[] = [];
    const positions: number[] = [];
    for (let index = 0; index < parsed.length; index += 1) {
      const product: unknown = parsed[index];
      if (!isProduct(product)) {
        // Refused at the end, unless a later "products" replaces this one.
        gathered.sound = false;
        return;
      }
      const name = lowerNameOf(product);
      names.push(name);
      gathered.nameStart.push(gathered.nameStart.at(gathered.nameStart.length - 1) + name.length + NAME_END.length);
      addProductCodes(keys, positions, product, first + index);
    }
    gathered.names.push(names.join(NAME_END) + NAME_END);
    for (let entry = 0; entry < keys.length; entry += 1) {
      gathered.keyStart.push(gathered.keyStart.at(gathered.keyStart.length - 1) + keys[entry].length);
      gathered.hashes.push(hashOf(keys[entry]));
      gathered.positions.push(positions[entry]);
    }
    gathered.keys.push(keys.join(''));
  };

  let batchStart = 0;
  const walker = createSnapshotWalker({
    member(keyStart, keyEnd, valueStart, valueEnd, isProducts) {
      if (isProducts) {
        gathered = productsGathered();
        lastProducts = { start: valueStart, end: valueEnd };
      } else members.push(keyStart, keyEnd, valueStart, valueEnd);
    },
    productsBegin() {
      gathered = productsGathered();
      lastProducts = 'array';
    },
    product(start, end) {
      if (gathered.bounds.length / 2 === gathered.taken) batchStart = start;
      gathered.bounds.push(start);
      gathered.bounds.push(end);
      if (end - batchStart >= BATCH_BYTES) takeBatch();
    },
    productsEnd() {
      takeBatch();
    },
  });

  const append = (piece: Uint8Array) => {
    if (length + piece.length > text.length) {
      let size = text.length * 2;
      while (size < length + piece.length) size *= 2;
      const grown = new Uint8Array(size);
      grown.set(text.subarray(0, length));
      text = grown;
    }
    text.set(piece, length);
    length += piece.length;
  };

  /** Leaves out a byte order mark once enough bytes are in to tell (or the text has ended). */
  const decideMark = (ended: boolean) => {
    if (markDecided || (length < BYTE_ORDER_MARK.length && !ended)) return;
    markDecided = true;
    if (length >= BYTE_ORDER_MARK.length && BYTE_ORDER_MARK.every((byte, at) => text[at] === byte)) {
      text.copyWithin(0, BYTE_ORDER_MARK.length, length);
      length -= BYTE_ORDER_MARK.length;
    }
  };

  const refused = () => new Error(refusalOf(origin));

  return {
    feed(piece) {
      try {
        append(piece);
        decideMark(false);
        if (markDecided) walker.walk(text, length);
      } catch {
        throw refused();
      }
    },
    walked() {
      const { bounds } = gathered;
      if (bounds.length === 0) return { products: 0, bytes: 0, before: length };
      return { products: bounds.length / 2, bytes: bounds.at(bounds.length - 1) - bounds.at(0), before: bounds.at(0) };
    },
    finish() {
      try {
        decideMark(true);
        walker.walk(text, length);
        walker.finish();
        takeBatch();
        const parts: string[] = [];
        for (let at = 0; at < members.length; at += 4) {
          parts.push(`${decode(members[at], members[at + 1])}:${decode(members[at + 2], members[at + 3])}`);
        }
        const rest: unknown = JSON.parse(`{${parts.join(',')}}`);
        // A "products" that is no array passes only as null (an absent list).
        const productsPass =
          lastProducts === undefined || (lastProducts === 'array' ? gathered.sound : JSON.parse(decode(lastProducts.start, lastProducts.end)) === null);
        if (!productsPass || !isSyncSnapshot(rest)) throw refused();
        const count = gathered.bounds.length / 2;
        const header: SnapshotHeader = { ...rest, productCount: count };
        const catalogue: CompactCatalogue = {
          text: length === text.length ? text : text.slice(0, length),
          bounds: gathered.bounds.done(),
          names: gathered.names.join(''),
          nameStart: gathered.nameStart.done(),
          byCode: codeIndexOf(gathered.keys.join(''), gathered.keyStart.done(), gathered.positions.done(), gathered.hashes.done()),
        };
        return { header, catalogue };
      } catch {
        throw refused();
      }
    },
  };
}

/** Reads a whole text's bytes at once. */
export function readSnapshotBytes(bytes: Uint8Array, origin: SnapshotOrigin, options: SnapshotStreamOptions = {}): ReadSnapshot {
  const stream = createSnapshotStream(origin, { expectedLength: bytes.length, ...options });
  stream.feed(bytes);
  return stream.finish();
}
