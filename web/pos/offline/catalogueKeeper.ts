// What a catalogue's worker does, as plain functions over its messages. One
// worker holds one snapshot's catalogue from its first byte to its end: it
// gets the text (posted, a host's long answer by its token, or the ERP's
// answer it fetches itself), reads it as it arrives (snapshotStream.ts),
// reporting how many products it has read a few times a second, answers the
// page the header, and keeps the compact catalogue where it was built,
// answering the counter's searches with windows of rows, a chosen hit's
// product, and the text in the form the host stores (uploaded from here by
// its token). So nothing that grows with the catalogue crosses the page's
// main thread, and the catalogue is never moved between threads either.
// The worker entry (catalogueWorker.ts) and the in-page stand-in of engines
// without workers both run this, so both answer the same.

import { failureText } from '../../api/failureText';
import type { Product } from '../../api/records';
import { fetchLongAnswer, LONG_TEXT_LOST_MESSAGE, uploadBytes } from '../../native/longTexts';
import type { SnapshotForStore, SnapshotHeader } from '../../native/snapshotRecords';
import { productAt, searchCompact, type CompactCatalogue } from './compactCatalogue';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE, type CatalogueMatch, type SnapshotOrigin } from './offlineCatalogue';
import { rowOf, type ResultRow } from './resultList';
import { createProgressReport, type ProgressReport } from './readProgress';
import { createSnapshotStream, readSnapshotBytes, refusalOf, type ReadSnapshot, type SnapshotStream } from './snapshotStream';

/** What the page hands a reader: a text, a host's long answer, or an ERP request to make. */
export type ReadRequest =
  | { kind: 'load'; text: string; origin: SnapshotOrigin }
  | { kind: 'loadLong'; token: string; origin: SnapshotOrigin }
  | { kind: 'fetch'; url: string; init: RequestInit };

export type CatalogueRequest =
  | ReadRequest
  | { kind: 'hold'; lock: string }
  | { kind: 'lookUp'; ask: number; text: string; code: string; rows: number }
  | { kind: 'rows'; ask: number; list: number; start: number; end: number }
  | { kind: 'product'; ask: number; list: number; index: number }
  | { kind: 'storedForm'; ask: number; host: boolean };

/** A read's one answer. */
export type ReadAnswer =
  /** The catalogue is read and kept by this worker. */
  | { kind: 'loaded'; status: number; header: SnapshotHeader }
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
  | { kind: 'stored'; ask: number; form: SnapshotForStore }
  | { kind: 'failed'; ask: number; message: string };

export type CatalogueAnswer =
  | ReadAnswer
  | AskAnswer
  | { kind: 'holding' }
  /** While a text is read: products read so far, and about how many the whole holds (undefined while its length is unknown). */
  | { kind: 'progress'; products: number; total: number | undefined };

type Answer = (answer: CatalogueAnswer, transfer?: Transferable[]) => void;

/** How many searches' hits a keeper holds for their lists' later windows (the list on screen is the last one). */
const LISTS_KEPT = 8;

/** The size a response announces for its body, when it does. */
function announcedLength(response: Response): number | undefined {
  const length = Number(response.headers.get('content-length') ?? Number.NaN);
  return Number.isSafeInteger(length) && length > 0 && length <= 1 << 30 ? length : undefined;
}

/**
 * A response's body read into the stream as it arrives: each piece is walked
 * and its products taken in while the next is on its way. Bad UTF-8 or a
 * text that cannot be a snapshot is refused with the stream's message (as
 * soon as it shows); 'lost' when the body stopped on its way.
 */
async function receive(response: Response, stream: SnapshotStream, report: ProgressReport): Promise<{ length: number } | 'lost'> {
  const reader = response.body?.getReader();
  if (reader === undefined) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    stream.feed(bytes);
    return { length: bytes.length };
  }
  let length = 0;
  for (;;) {
    let piece: ReadableStreamReadResult<Uint8Array>;
    try {
      piece = await reader.read();
    } catch {
      return 'lost';
    }
    if (piece.done) return { length };
    length += piece.value.length;
    try {
      stream.feed(piece.value);
    } catch (refusal) {
      void reader.cancel().catch(() => undefined);
      throw refusal;
    }
    report(stream.walked());
  }
}

/** A text read whole and kept, with the status of the answer it came in. */
interface Read {
  status: number;
  snapshot: ReadSnapshot;
}

/** The stream of a response's body, its buffer sized once by the length the response announces. */
function streamOf(response: Response, origin: SnapshotOrigin, answer: Answer) {
  const expectedLength = announcedLength(response);
  return {
    stream: createSnapshotStream(origin, { skipByteOrderMark: true, expectedLength }),
    report: createProgressReport((products, total) => answer({ kind: 'progress', products, total }), expectedLength),
  };
}

/** Reads the request's text; undefined when there is none to keep (its answer given already). */
async function read(request: ReadRequest, answer: Answer): Promise<Read | undefined> {
  if (request.kind === 'load') return { status: 0, snapshot: readSnapshotBytes(new TextEncoder().encode(request.text), request.origin) };
  if (request.kind === 'loadLong') {
    const response = await fetchLongAnswer(request.token);
    const { stream, report } = streamOf(response, request.origin, answer);
    try {
      if ((await receive(response, stream, report)) === 'lost') throw new Error(LONG_TEXT_LOST_MESSAGE);
      return { status: 0, snapshot: stream.finish() };
    } finally {
      report.end();
    }
  }
  let response: Response;
  try {
    response = await fetch(request.url, request.init);
  } catch (failure) {
    answer({ kind: 'unreachable', message: failureText(failure, '') });
    return undefined;
  }
  if (response.status < 200 || response.status > 299) {
    answer({ kind: 'fetched', status: response.status, text: response.status === 304 ? '' : await response.text() });
    return undefined;
  }
  const { stream, report } = streamOf(response, 'answer', answer);
  try {
    const received = await receive(response, stream, report);
    if (received === 'lost') {
      // As the page's own fetch fails when a body stops on its way.
      answer({ kind: 'unreachable', message: 'the answer was cut on its way' });
      return undefined;
    }
    if (received.length === 0) {
      answer({ kind: 'empty', status: response.status });
      return undefined;
    }
    return { status: response.status, snapshot: stream.finish() };
  } finally {
    report.end();
  }
}

function originOf(request: ReadRequest): SnapshotOrigin {
  return request.kind === 'fetch' ? 'answer' : request.origin;
}

/** A worker's handler of requests; answers go to `answer`, in the order asked for each kind of work. */
export function createCatalogueHandler(answer: Answer): (request: CatalogueRequest) => void {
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

  const ask = async (request: Exclude<CatalogueRequest, ReadRequest | { kind: 'hold' }>): Promise<AskAnswer> => {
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
        const form: SnapshotForStore = request.host ? { uploaded: await uploadBytes(text) } : { text: new TextDecoder().decode(text) };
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

  const handle = (request: Exclude<CatalogueRequest, { kind: 'hold' }>): void => {
    switch (request.kind) {
      case 'load':
      case 'loadLong':
      case 'fetch':
        read(request, answer).then(
          (done) => {
            if (done === undefined) return;
            catalogue = done.snapshot.catalogue;
            answer({ kind: 'loaded', status: done.status, header: done.snapshot.header });
          },
          (failure: unknown) => answer({ kind: 'refused', message: failureText(failure, refusalOf(originOf(request))) }),
        );
        return;
      default:
        ask(request).then(answer, (failure: unknown) =>
          answer({ kind: 'failed', ask: request.ask, message: failureText(failure, STORED_SNAPSHOT_UNREADABLE_MESSAGE) }),
        );
    }
  };

  return (request) => {
    if (request.kind === 'hold') hold(request.lock);
    else void held.then(() => handle(request));
  };
}
