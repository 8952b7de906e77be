// What a catalogue's worker does, as plain functions over its messages. A
// worker is started for one of two jobs:
//   - reading: it gets one snapshot text (posted, a host's long answer by its
//     token, or the ERP's answer it fetches itself), parses and checks it,
//     and answers the header with the compact catalogue, which moves out by
//     transfer; the page then ends it, and the parsed snapshot goes with it;
//   - keeping: it gets a compact catalogue, answers the counter's searches
//     with windows of rows, a chosen hit's product, and the text in the form
//     the host stores (uploaded from here by its token).
// The worker entry (catalogueWorker.ts) and the in-page stand-in of engines
// without workers both run this, so both answer the same.

import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Product } from '../../api/records';
import { fetchLongAnswer, LONG_TEXT_LOST_MESSAGE, uploadBytes } from '../../native/longTexts';
import { snapshotHeaderOf, type SnapshotHeader } from '../../native/snapshotRecords';
import { compactCatalogueOf, createBoundsWalker, productAt, searchCompact, transferablesOf, type CompactCatalogue } from './compactCatalogue';
import { readSnapshot, STORED_SNAPSHOT_UNREADABLE_MESSAGE, type CatalogueMatch, type SnapshotOrigin } from './offlineCatalogue';
import { rowOf, type ResultRow } from './resultList';

/** What the page hands a reader: a text, a host's long answer, or an ERP request to make. */
export type ReadRequest =
  | { kind: 'load'; text: string; origin: SnapshotOrigin }
  | { kind: 'loadLong'; token: string; origin: SnapshotOrigin }
  | { kind: 'fetch'; url: string; init: RequestInit };

export type CatalogueRequest =
  | ReadRequest
  | { kind: 'keep'; catalogue: CompactCatalogue }
  | { kind: 'hold'; lock: string }
  | { kind: 'lookUp'; ask: number; text: string; code: string; rows: number }
  | { kind: 'rows'; ask: number; list: number; start: number; end: number }
  | { kind: 'product'; ask: number; list: number; index: number }
  | { kind: 'storedForm'; ask: number; host: boolean };

/** How the host gets a catalogue's text: uploaded (its token), or the text itself where there is no host. */
export type StoredForm = { uploaded: string } | { text: string };

/** A reader's one answer. */
export type ReadAnswer =
  | { kind: 'loaded'; status: number; header: SnapshotHeader; catalogue: CompactCatalogue }
  | { kind: 'refused'; message: string }
  /** A fetched 2xx answer with an empty body. */
  | { kind: 'empty'; status: number }
  /** A fetched answer other than 2xx, with its body text. */
  | { kind: 'fetched'; status: number; text: string }
  /** The request did not reach the ERP (fetch itself failed). */
  | { kind: 'unreachable'; message: string };

export type AskAnswer =
  | { kind: 'found'; ask: number; exact: CatalogueMatch | undefined; list: number; count: number; rows: ResultRow[] }
  | { kind: 'rows'; ask: number; rows: ResultRow[] }
  | { kind: 'product'; ask: number; product: Product }
  | { kind: 'stored'; ask: number; form: StoredForm }
  | { kind: 'failed'; ask: number; message: string };

export type CatalogueAnswer = ReadAnswer | AskAnswer | { kind: 'holding' };

export type Answer = (answer: CatalogueAnswer, transfer?: Transferable[]) => void;

/** How many searches' hits a keeper holds for their lists' later windows (the list on screen is the last one). */
const LISTS_KEPT = 8;

const BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];

function refusalOf(origin: SnapshotOrigin): string {
  return origin === 'answer' ? INVALID_ANSWER_MESSAGE : STORED_SNAPSHOT_UNREADABLE_MESSAGE;
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** A text's UTF-8, with the text itself and its products' bounds when they were worked out as it arrived. */
interface ReceivedText {
  bytes: Uint8Array<ArrayBuffer>;
  text?: string;
  bounds?: Int32Array;
}

/** Reads the snapshot of a received text into its header and compact catalogue; refused with the origin's message. */
export function readCompact(received: ReceivedText, origin: SnapshotOrigin): { header: SnapshotHeader; catalogue: CompactCatalogue } {
  const marked = BYTE_ORDER_MARK.every((byte, at) => received.bytes[at] === byte);
  const bytes = marked ? received.bytes.subarray(BYTE_ORDER_MARK.length) : received.bytes;
  const bounds = marked ? received.bounds?.map((bound) => bound - BYTE_ORDER_MARK.length) : received.bounds;
  let { text } = received;
  if (text === undefined) {
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      throw new Error(refusalOf(origin));
    }
  }
  const snapshot = readSnapshot(text, origin);
  try {
    return { header: snapshotHeaderOf(snapshot), catalogue: compactCatalogueOf(bytes, snapshot, bounds) };
  } catch {
    throw new Error(refusalOf(origin));
  }
}

/**
 * A response's body as it arrives: each piece is decoded and walked for the
 * products' bounds while the next is on its way, so only the parse and the
 * check are left once the last piece is in. Bad UTF-8 is refused with the
 * origin's message; 'lost' when the body stopped on its way.
 */
async function receive(response: Response, origin: SnapshotOrigin): Promise<ReceivedText | 'lost'> {
  const reader = response.body?.getReader();
  if (reader === undefined) return { bytes: new Uint8Array(await response.arrayBuffer()) };
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const walker = createBoundsWalker();
  const pieces: Uint8Array[] = [];
  const parts: string[] = [];
  let length = 0;
  for (;;) {
    let piece: ReadableStreamReadResult<Uint8Array>;
    try {
      piece = await reader.read();
    } catch {
      return 'lost';
    }
    if (piece.done) break;
    try {
      parts.push(decoder.decode(piece.value, { stream: true }));
    } catch {
      throw new Error(refusalOf(origin));
    }
    walker.feed(piece.value);
    pieces.push(piece.value);
    length += piece.value.length;
  }
  try {
    parts.push(decoder.decode());
  } catch {
    throw new Error(refusalOf(origin));
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return { bytes, text: parts.join(''), bounds: walker.finish(bytes) };
}

function loadedAnswer(answer: Answer, status: number, received: ReceivedText, origin: SnapshotOrigin): void {
  const { header, catalogue } = readCompact(received, origin);
  answer({ kind: 'loaded', status, header, catalogue }, transferablesOf(catalogue));
}

async function read(request: ReadRequest, answer: Answer): Promise<void> {
  if (request.kind === 'load') {
    loadedAnswer(answer, 0, { bytes: new TextEncoder().encode(request.text), text: request.text }, request.origin);
    return;
  }
  if (request.kind === 'loadLong') {
    const received = await receive(await fetchLongAnswer(request.token), request.origin);
    if (received === 'lost') throw new Error(LONG_TEXT_LOST_MESSAGE);
    loadedAnswer(answer, 0, received, request.origin);
    return;
  }
  let response: Response;
  try {
    response = await fetch(request.url, request.init);
  } catch (failure) {
    answer({ kind: 'unreachable', message: messageOf(failure) });
    return;
  }
  if (response.status < 200 || response.status > 299) {
    answer({ kind: 'fetched', status: response.status, text: response.status === 304 ? '' : await response.text() });
    return;
  }
  const received = await receive(response, 'answer');
  if (received === 'lost') {
    // As the page's own fetch fails when a body stops on its way.
    answer({ kind: 'unreachable', message: 'the answer was cut on its way' });
    return;
  }
  if (received.bytes.length === 0) answer({ kind: 'empty', status: response.status });
  else loadedAnswer(answer, response.status, received, 'answer');
}

function originOf(request: ReadRequest): SnapshotOrigin {
  return request.kind === 'fetch' ? 'answer' : request.origin;
}

/** A worker's handler of requests; answers go to `answer`, in the order asked for each kind of work. */
export function createCatalogueKeeper(answer: Answer): (request: CatalogueRequest) => void {
  let catalogue: CompactCatalogue | undefined;
  const lists = new Map<number, Int32Array>();

  const hitsOf = (list: number): Int32Array => {
    const hits = lists.get(list);
    if (hits === undefined) throw new Error(`the hits of search ${list} are no longer kept`);
    return hits;
  };
  const rowsOf = (hits: Int32Array, start: number, end: number): ResultRow[] => {
    const rows: ResultRow[] = [];
    if (catalogue === undefined) return rows;
    for (let index = Math.max(0, start); index < Math.min(end, hits.length); index += 1) rows.push(rowOf(productAt(catalogue, hits[index])));
    return rows;
  };

  const ask = async (request: Exclude<CatalogueRequest, ReadRequest | { kind: 'keep' } | { kind: 'hold' }>): Promise<AskAnswer> => {
    if (catalogue === undefined) throw new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    switch (request.kind) {
      case 'lookUp': {
        const { exact, hits } = searchCompact(catalogue, request.text, request.code);
        lists.set(request.ask, hits);
        for (const old of lists.keys()) if (lists.size > LISTS_KEPT) lists.delete(old);
        return { kind: 'found', ask: request.ask, exact, list: request.ask, count: hits.length, rows: rowsOf(hits, 0, request.rows) };
      }
      case 'rows':
        return { kind: 'rows', ask: request.ask, rows: rowsOf(hitsOf(request.list), request.start, request.end) };
      case 'product': {
        const hits = hitsOf(request.list);
        if (request.index < 0 || request.index >= hits.length) throw new Error(`search ${request.list} has no hit ${request.index}`);
        return { kind: 'product', ask: request.ask, product: productAt(catalogue, hits[request.index]) };
      }
      case 'storedForm': {
        const { text } = catalogue;
        const form: StoredForm = request.host ? { uploaded: await uploadBytes(text) } : { text: new TextDecoder().decode(text) };
        return { kind: 'stored', ask: request.ask, form };
      }
    }
  };

  // Once it holds its lock, the page can tell when this worker is gone however
  // it ended: the lock is let go with it. Nothing is answered before, so the
  // page asks for the lock before it counts on an answer.
  let held: Promise<void> = Promise.resolve();
  const hold = (lock: string) => {
    const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
    if (locks === undefined) return;
    held = new Promise<void>((resolve) => {
      locks
        .request(lock, () => {
          answer({ kind: 'holding' });
          resolve();
          return new Promise<never>(() => undefined);
        })
        .catch(() => resolve());
    });
  };

  const handle = (request: CatalogueRequest): void => {
    switch (request.kind) {
      case 'load':
      case 'loadLong':
      case 'fetch':
        read(request, answer).catch((failure: unknown) => {
          const message = messageOf(failure);
          answer({ kind: 'refused', message: message === '' ? refusalOf(originOf(request)) : message });
        });
        return;
      case 'keep':
        catalogue = request.catalogue;
        return;
      case 'hold':
        return;
      default:
        ask(request).then(answer, (failure: unknown) => answer({ kind: 'failed', ask: request.ask, message: messageOf(failure) }));
    }
  };

  return (request) => {
    if (request.kind === 'hold') hold(request.lock);
    else void held.then(() => handle(request));
  };
}
