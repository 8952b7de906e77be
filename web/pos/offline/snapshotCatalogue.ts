// The page's side of the offline catalogue. A snapshot text (38 MB for a
// large shop) never passes through the page's main thread: a worker gets it
// (the ERP's answer it fetches itself, or the host's long answer by its
// token), reads it as it arrives, and keeps the compact catalogue
// (compactCatalogue.ts) it became; the page hears the header, and counts of
// products read on the way. The worker answers the counter's searches a
// window of rows at a time and uploads the text for the host's save itself.
// The page holds only tokens, headers, counts and the rows it draws.
// One worker reads and keeps: the read builds no tree of the whole text (it
// streams, a batch of products at a time), so ending a reader for its garbage
// buys nothing, and handing a catalogue of tens of megabytes from one worker
// to another costs a copy the engine may make through another process.
// One worker per snapshot: a refresh reads the new text while the old
// catalogue still answers, and adopting the new one ends the old worker. A
// worker that fails after its load (ended, out of memory) is replaced by
// reading the stored snapshot again; until then its searches fail with
// STORED_SNAPSHOT_UNREADABLE_MESSAGE instead of finding nothing. Where the
// engine has no workers (the tests' DOM, an odd engine) the same keeper runs
// in the page, still answering asynchronously, so callers meet one behaviour.

import type { FetchedAnswer } from '../../api/centralApiClient';
import type { SnapshotForStore, SnapshotHeader, StoredSnapshot } from '../../native/snapshotRecords';
import type { AskAnswer, CatalogueRequest, ReadAnswer, ReadRequest } from './catalogueKeeper';
import { moveCatalogue, type CatalogueState } from './catalogueLife';
import { inPagePort, isReadAnswer, workerPort, type CataloguePort, type Deliver, type Keeper } from './cataloguePorts';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE, type CatalogueMatch, type SnapshotOrigin } from './offlineCatalogue';
import { EMPTY_RESULT_LIST, type ResultList, type ResultRow } from './resultList';

/** An ERP answer as the client's pipeline takes it: a 2xx body read into a catalogue (null when empty), else the status and body text. */
type FetchedSnapshot = FetchedAnswer<SnapshotHeader>;

/** What an offline search finds: the exact code match (added at once), else the list of hits. */
export interface CatalogueLookUp {
  exact: CatalogueMatch | undefined;
  list: ResultList;
}

/** What finds products in the catalogue of one snapshot header. */
export interface CatalogueReader {
  lookUp(trimmedText: string, code: string): Promise<CatalogueLookUp>;
}

/**
 * How far a read of the ERP's snapshot has come: the answer awaited, its
 * products being read (about `total` in all, undefined while unknown), its
 * text being handed to the host's store.
 */
export type CatalogueProgress =
  | { stage: 'downloading' }
  | { stage: 'reading'; products: number; total: number | undefined }
  | { stage: 'saving' };

export interface SnapshotCatalogue {
  /**
   * Reads a snapshot into a catalogue of its own and answers its header;
   * fails with the reading's text (INVALID_ANSWER_MESSAGE for the ERP's
   * answer). A null source (nothing stored, an empty answer) answers
   * undefined. The order of adoption is the order of these calls (and of
   * fetchAnswer's), so a source still on its way (a promise) keeps its place.
   */
  load(source: StoredSnapshot | null | Promise<StoredSnapshot | null>, origin: SnapshotOrigin): Promise<SnapshotHeader | undefined>;
  /**
   * Makes one request of the ERP client's pipeline from a worker: a 2xx body
   * stays there and becomes a load (null for an empty body, refused with
   * INVALID_ANSWER_MESSAGE when malformed); any other status answers its body
   * text. A request that does not reach the ERP fails as the page's fetch does (TypeError).
   */
  fetchAnswer(url: string, init: RequestInit): Promise<FetchedSnapshot>;
  /** How the host gets the text of a header's catalogue: uploaded by its worker (token) inside the host, the text without one. */
  storedForm(header: SnapshotHeader, host: boolean): Promise<SnapshotForStore>;
  /**
   * Makes the header's catalogue the one searches use and ends the one held
   * before. Refused (false, and the catalogue ended) when a snapshot loaded
   * later is adopted already, so an older text never replaces a newer one.
   */
  adopt(header: SnapshotHeader): boolean;
  /** Ends the catalogue of a header that will not be adopted (its save failed); the adopted one stays. */
  discard(header: SnapshotHeader): void;
  /**
   * Tells `listener` how far every read of the ERP's answer (fetchAnswer) and
   * every save (storedForm) from now on has come, a few times a second at
   * most, until the returned function is called. The stored snapshot's read
   * at start is not told: nothing waits on it with a line of progress.
   */
  watchProgress(listener: (progress: CatalogueProgress) => void): () => void;
  /** The catalogue of a snapshot header the screen holds; one that finds nothing without a header or a catalogue. */
  catalogueOf(header: SnapshotHeader | undefined): CatalogueReader;
}

/** Rows that come with a search's answer, so the list's first rows draw at once. */
export const FIRST_ROWS = 64;

type Loaded = Extract<ReadAnswer, { kind: 'loaded' }>;

/** A read's answer, with the keeper of its catalogue when it loaded. */
type Read = { answer: Loaded; keeper: Keeper } | { answer: Exclude<ReadAnswer, Loaded>; keeper?: undefined };

const NOTHING_FOUND: CatalogueLookUp = { exact: undefined, list: EMPTY_RESULT_LIST };

function readRequestOf(source: StoredSnapshot, origin: SnapshotOrigin): ReadRequest {
  return 'text' in source ? { kind: 'load', text: source.text, origin } : { kind: 'loadLong', token: source.longAnswer, origin };
}

/** The request's options as they can cross to a worker (headers as a plain record; a signal stays behind). */
function crossingInit(init: RequestInit): RequestInit {
  const crossing: RequestInit = { headers: Object.fromEntries(new Headers(init.headers).entries()) };
  if (init.method !== undefined) crossing.method = init.method;
  if (typeof init.body === 'string') crossing.body = init.body;
  if (init.credentials !== undefined) crossing.credentials = init.credentials;
  if (init.cache !== undefined) crossing.cache = init.cache;
  if (init.mode !== undefined) crossing.mode = init.mode;
  if (init.redirect !== undefined) crossing.redirect = init.redirect;
  return crossing;
}

type FoundAnswer = Extract<AskAnswer, { kind: 'found' }>;

interface Pending {
  resolve: (answer: AskAnswer) => void;
  reject: (failure: Error) => void;
  /** A search's, answered by the catalogue adopted after this one (nothing found without one) when this one ends first. */
  handOver?: (successor: CatalogueReader | undefined) => void;
}

/** One snapshot's catalogue, from its keeper's start to its end. */
interface LoadedCatalogue {
  readonly id: number;
  readonly closed: boolean;
  lookUp(text: string, code: string, again: CatalogueReader): Promise<CatalogueLookUp>;
  storedForm(host: boolean): Promise<SnapshotForStore>;
  /** Ends the keeper; searches still waiting are handed to `successor` (nothing found without one). */
  close(successor?: CatalogueReader): void;
}

const EMPTY_READER: CatalogueReader = { lookUp: async () => NOTHING_FOUND };

export interface SnapshotCatalogueOptions {
  /** false: always in the page (the default uses workers where the engine has them). */
  workers?: boolean;
  /** The stored snapshot, read again when a catalogue's worker fails after its load. */
  storedSource?: () => Promise<StoredSnapshot | null>;
}

export function createSnapshotCatalogue(options: SnapshotCatalogueOptions = {}): SnapshotCatalogue {
  let workersUsable = options.workers !== false;
  let lastId = 0;
  let adopted: LoadedCatalogue | undefined;
  const loadedOf = new WeakMap<SnapshotHeader, LoadedCatalogue>();
  const readers = new WeakMap<SnapshotHeader, CatalogueReader>();
  const watchers = new Set<(progress: CatalogueProgress) => void>();
  const tell = (progress: CatalogueProgress) => {
    for (const watcher of watchers) watcher(progress);
  };

  function openPort(deliver: Deliver, broken: () => void): CataloguePort {
    if (workersUsable) {
      const port = workerPort(deliver, broken);
      if (port !== undefined) return port;
      workersUsable = false;
    }
    return inPagePort(deliver);
  }

  /**
   * One read: a worker gets the request, reads the text and keeps the
   * catalogue it becomes. It comes back as the keeper when it loaded, and is
   * ended otherwise. Its reports of progress go to `report` until it answers.
   */
  function readIntoKeeper(request: ReadRequest, report?: (progress: CatalogueProgress) => void): Promise<Read> {
    return new Promise((resolve) => {
      let state: CatalogueState = 'reading';
      let deliverLater: Deliver | undefined;
      let brokenLater: (() => void) | undefined;
      let brokeUnattached = false;
      // A worker that cannot start (its script refused or missing) or ends
      // before its answer: the page reads it itself, and later reads too.
      const readAgainInPage = () => {
        state = moveCatalogue(state, 'closed');
        port.close();
        workersUsable = false;
        void readIntoKeeper(request, report).then(resolve);
      };
      const port = openPort(
        (answer) => {
          if (state !== 'reading') {
            if (answer.kind !== 'progress') deliverLater?.(answer);
            return;
          }
          if (answer.kind === 'progress') {
            report?.({ stage: 'reading', products: answer.products, total: answer.total });
            return;
          }
          if (!isReadAnswer(answer)) return;
          if (answer.kind !== 'loaded') {
            state = moveCatalogue(state, 'closed');
            port.close();
            resolve({ answer });
            return;
          }
          state = moveCatalogue(state, 'ready');
          const keeper: Keeper = {
            post: (asked) => port.post(asked),
            close: () => port.close(),
            attach(deliver, broken) {
              deliverLater = deliver;
              brokenLater = broken;
              if (brokeUnattached) queueMicrotask(broken);
            },
          };
          resolve({ answer, keeper });
        },
        () => {
          if (state === 'reading') readAgainInPage();
          else if (state === 'closed') return;
          else if (brokenLater !== undefined) brokenLater();
          else brokeUnattached = true;
        },
      );
      port.post(request);
    });
  }

  function startKeeper(id: number, first: Keeper): LoadedCatalogue {
    const asks = new Map<number, Pending>();
    let nextAsk = 0;
    let state: CatalogueState = 'ready';
    let generation = 0;
    let port = first;
    let recovering = false;

    const failAll = () => {
      const failure = new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
      for (const waiting of asks.values()) waiting.reject(failure);
      asks.clear();
    };
    const takeKeeper = (keeper: Keeper) => {
      generation += 1;
      const mine = generation;
      port = keeper;
      const deliver: Deliver = (answer) => {
        if (mine !== generation || !('ask' in answer)) return;
        const waiting = asks.get(answer.ask);
        asks.delete(answer.ask);
        if (answer.kind === 'failed') waiting?.reject(new Error(answer.message));
        else waiting?.resolve(answer);
      };
      const broken = () => {
        if (mine !== generation || state !== 'ready') return;
        state = moveCatalogue(state, 'gone');
        failAll();
        recover();
      };
      keeper.attach(deliver, broken);
    };
    const recover = () => {
      const source = options.storedSource;
      if (recovering || source === undefined) return;
      recovering = true;
      void (async () => {
        try {
          const stored = await source();
          if (stored === null || state !== 'gone') return;
          const { keeper } = await readIntoKeeper(readRequestOf(stored, 'stored'));
          if (state === 'gone' && keeper !== undefined) {
            state = moveCatalogue(state, 'ready');
            takeKeeper(keeper);
          } else keeper?.close();
        } catch {
          // Still gone: the next search tries again.
        } finally {
          recovering = false;
        }
      })();
    };
    const ask = <A extends AskAnswer>(make: (ask: number) => CatalogueRequest, handOver?: Pending['handOver']): Promise<A> => {
      if (state !== 'ready') {
        if (state === 'gone') recover();
        return Promise.reject(new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE));
      }
      nextAsk += 1;
      const number = nextAsk;
      return new Promise<A>((resolve, reject) => {
        asks.set(number, { resolve: resolve as (answer: AskAnswer) => void, reject, handOver });
        port.post(make(number));
      });
    };
    const answersFor = (mine: number) => state === 'ready' && generation === mine;

    /** The hits of one search, read from the keeper that found them, or found again where it is gone. */
    const listOf = (found: FoundAnswer, mine: number, search: { text: string; code: string }, again: CatalogueReader): ResultList => {
      let foundAgain: Promise<ResultList> | undefined;
      const elsewhere = (): Promise<ResultList> => {
        foundAgain ??= again.lookUp(search.text, search.code).then(
          (result) => result.list,
          (failure: unknown) => {
            foundAgain = undefined;
            throw failure;
          },
        );
        return foundAgain;
      };
      return {
        count: found.count,
        async rows(start, end): Promise<readonly ResultRow[]> {
          const from = Math.max(0, start);
          const to = Math.min(end, found.count);
          if (from >= to) return [];
          if (to <= found.rows.length) return found.rows.slice(from, to);
          if (!answersFor(mine)) return (await elsewhere()).rows(from, to);
          const answer = await ask<Extract<AskAnswer, { kind: 'rows' }>>((number) => ({ kind: 'rows', ask: number, list: found.list, start: from, end: to }));
          return answer.rows;
        },
        async product(index) {
          if (!answersFor(mine)) return (await elsewhere()).product(index);
          const answer = await ask<Extract<AskAnswer, { kind: 'product' }>>((number) => ({ kind: 'product', ask: number, list: found.list, index }));
          return answer.product;
        },
      };
    };

    takeKeeper(first);
    return {
      id,
      get closed() {
        return state === 'closed';
      },
      lookUp(text, code, again) {
        const mine = generation;
        return new Promise<CatalogueLookUp>((resolve, reject) => {
          const handOver = (successor: CatalogueReader | undefined) => {
            if (successor === undefined) resolve(NOTHING_FOUND);
            else successor.lookUp(text, code).then(resolve, reject);
          };
          ask<FoundAnswer>((number) => ({ kind: 'lookUp', ask: number, text, code, rows: FIRST_ROWS }), handOver).then((found) => {
            if (found.exact !== undefined) resolve({ exact: found.exact, list: EMPTY_RESULT_LIST });
            else resolve({ exact: undefined, list: found.count === 0 ? EMPTY_RESULT_LIST : listOf(found, mine, { text, code }, again) });
          }, reject);
        });
      },
      async storedForm(host) {
        const answer = await ask<Extract<AskAnswer, { kind: 'stored' }>>((number) => ({ kind: 'storedForm', ask: number, host }));
        return answer.form;
      },
      close(successor) {
        if (state === 'closed') return;
        state = moveCatalogue(state, 'closed');
        port.close();
        for (const waiting of asks.values()) {
          if (waiting.handOver === undefined) waiting.reject(new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE));
          else waiting.handOver(successor);
        }
        asks.clear();
      },
    };
  }

  /** Searches of a header whose catalogue was replaced go to the one adopted after it. */
  function readerOf(loaded: LoadedCatalogue): CatalogueReader {
    const reader: CatalogueReader = {
      lookUp(text, code) {
        if (!loaded.closed) return loaded.lookUp(text, code, reader);
        if (adopted !== undefined && adopted.id > loaded.id && !adopted.closed) return adopted.lookUp(text, code, reader);
        return Promise.resolve(NOTHING_FOUND);
      },
    };
    return reader;
  }

  function taken(id: number, header: SnapshotHeader, keeper: Keeper): SnapshotHeader {
    const loaded = startKeeper(id, keeper);
    loadedOf.set(header, loaded);
    readers.set(header, readerOf(loaded));
    return header;
  }

  return {
    catalogueOf(header) {
      return (header === undefined ? undefined : readers.get(header)) ?? EMPTY_READER;
    },
    async load(source, origin) {
      lastId += 1;
      const id = lastId;
      const known = await source;
      if (known === null) return undefined;
      const { answer, keeper } = await readIntoKeeper(readRequestOf(known, origin));
      if (keeper !== undefined) return taken(id, answer.header, keeper);
      throw new Error(answer.kind === 'refused' || answer.kind === 'unreachable' ? answer.message : STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    },

    async fetchAnswer(url, init) {
      lastId += 1;
      const id = lastId;
      tell({ stage: 'downloading' });
      const read = await readIntoKeeper({ kind: 'fetch', url, init: crossingInit(init) }, tell);
      if (read.keeper !== undefined) return { status: read.answer.status, body: taken(id, read.answer.header, read.keeper) };
      const { answer } = read;
      switch (answer.kind) {
        case 'empty':
          return { status: answer.status, body: null };
        case 'fetched':
          return { status: answer.status, text: answer.text };
        case 'unreachable':
          throw new TypeError(answer.message);
        case 'refused':
          throw new Error(answer.message);
      }
    },

    storedForm(header, host) {
      const loaded = loadedOf.get(header);
      if (loaded === undefined || loaded.closed) return Promise.reject(new Error(STORED_SNAPSHOT_UNREADABLE_MESSAGE));
      tell({ stage: 'saving' });
      return loaded.storedForm(host);
    },

    adopt(header) {
      const loaded = loadedOf.get(header);
      if (loaded === undefined || loaded.closed) return false;
      if (loaded === adopted) return true;
      if (adopted !== undefined && adopted.id > loaded.id) {
        loaded.close();
        return false;
      }
      const previous = adopted;
      adopted = loaded;
      previous?.close(readerOf(loaded));
      return true;
    },

    discard(header) {
      const loaded = loadedOf.get(header);
      if (loaded !== undefined && loaded !== adopted) loaded.close();
    },

    watchProgress(listener) {
      const watcher = (progress: CatalogueProgress) => listener(progress);
      watchers.add(watcher);
      return () => watchers.delete(watcher);
    },
  };
}
