// The page's side of the offline catalogue. A snapshot text (38 MB for a
// large shop) is read, checked and indexed off the page's main thread, in a
// module worker of its own, which then keeps the products and answers the
// counter's offline searches; the page keeps only the snapshot's header.
// One worker per snapshot: a refresh reads the new text while the old
// catalogue still answers, and adopting the new one ends the old worker, so
// its heap goes at once instead of through the page's collector. Where the
// engine has no workers (the tests' DOM, an odd engine) the same keeper runs
// in the page, still answering asynchronously, so callers meet one behaviour.

import type { SnapshotHeader } from '../../native/snapshotRecords';
import { createCatalogueKeeper, type CatalogueAnswer, type CatalogueRequest } from './catalogueKeeper';
import { partedSender } from './catalogueWire';
import type { OfflineLookUp, SnapshotOrigin } from './offlineCatalogue';

/** What finds products in the catalogue of one snapshot header. */
export interface CatalogueReader {
  lookUp(trimmedText: string, code: string): Promise<OfflineLookUp>;
}

export interface SnapshotCatalogue {
  /**
   * Reads a snapshot text into a catalogue of its own and answers its header;
   * fails with the reading's text (INVALID_ANSWER_MESSAGE for the ERP's
   * answer). A null text (nothing stored, an empty answer) answers undefined.
   * The order of adoption is the order of these calls, so a text still on
   * its way (a promise) keeps its place.
   */
  load(text: string | null | Promise<string | null>, origin: SnapshotOrigin): Promise<SnapshotHeader | undefined>;
  /**
   * Makes the header's catalogue the one searches use and ends the one held
   * before. Refused (false, and the catalogue ended) when a snapshot loaded
   * later is adopted already, so an older text never replaces a newer one.
   */
  adopt(header: SnapshotHeader): boolean;
  /** Ends the catalogue of a header that will not be adopted (its save failed); the adopted one stays. */
  discard(header: SnapshotHeader): void;
}

interface CataloguePort {
  post(request: CatalogueRequest): void;
  close(): void;
}

type Deliver = (answer: CatalogueAnswer) => void;

const NOTHING_FOUND: OfflineLookUp = { exact: undefined, list: [] };

function inPagePort(deliver: Deliver): CataloguePort {
  const keep = createCatalogueKeeper();
  let open = true;
  return {
    post(request) {
      void Promise.resolve().then(() => {
        if (open) deliver(keep(request));
      });
    },
    close() {
      open = false;
    },
  };
}

/** A worker on the built page's own asset; undefined where the engine has none. */
function workerPort(deliver: Deliver, broken: () => void): CataloguePort | undefined {
  if (typeof Worker === 'undefined') return undefined;
  let worker: Worker;
  try {
    worker = new Worker(new URL('./catalogueWorker.ts', import.meta.url), { type: 'module', name: 'catalogue' });
  } catch {
    return undefined;
  }
  worker.addEventListener('message', (event: MessageEvent<CatalogueAnswer>) => deliver(event.data));
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    broken();
  });
  let open = true;
  const post = partedSender(
    (message) => worker.postMessage(message),
    () => open,
  );
  return {
    post,
    close: () => {
      open = false;
      worker.terminate();
    },
  };
}

interface Ask {
  text: string;
  code: string;
  resolve: (result: OfflineLookUp) => void;
}

/** One snapshot's catalogue, from its load to its end. */
interface LoadedCatalogue {
  readonly id: number;
  readonly header: Promise<SnapshotHeader>;
  lookUp(text: string, code: string): Promise<OfflineLookUp>;
  /** Ends the worker; searches still waiting are handed to `successor` (nothing found without one). */
  close(successor?: (text: string, code: string) => Promise<OfflineLookUp>): void;
  readonly closed: boolean;
}

const readers = new WeakMap<SnapshotHeader, CatalogueReader>();
const EMPTY_READER: CatalogueReader = { lookUp: async () => NOTHING_FOUND };

/** The catalogue of the snapshot header the screen holds; one that finds nothing without a header or a catalogue. */
export function catalogueOf(header: SnapshotHeader | undefined): CatalogueReader {
  return (header === undefined ? undefined : readers.get(header)) ?? EMPTY_READER;
}

export interface SnapshotCatalogueOptions {
  /** false: always in the page (the default uses workers where the engine has them). */
  workers?: boolean;
}

export function createSnapshotCatalogue(options: SnapshotCatalogueOptions = {}): SnapshotCatalogue {
  let workersUsable = options.workers !== false;
  let lastId = 0;
  let adopted: LoadedCatalogue | undefined;
  const loadedOf = new WeakMap<SnapshotHeader, LoadedCatalogue>();

  function openPort(deliver: Deliver, broken: () => void): CataloguePort {
    if (workersUsable) {
      const port = workerPort(deliver, broken);
      if (port !== undefined) return port;
      workersUsable = false;
    }
    return inPagePort(deliver);
  }

  function startLoad(id: number, text: string, origin: SnapshotOrigin): LoadedCatalogue {
    // Kept only until the load is answered (a worker that cannot start is
    // given it again in the page): the page must not hold 38 MB for nothing.
    let unread: string | undefined = text;
    const asks = new Map<number, Ask>();
    let nextAsk = 0;
    let answered = false;
    let closed = false;
    let settle: { resolve: (header: SnapshotHeader) => void; reject: (failure: Error) => void } | undefined;
    const header = new Promise<SnapshotHeader>((resolve, reject) => {
      settle = { resolve, reject };
    });

    const deliver: Deliver = (answer) => {
      if (answer.kind === 'found') {
        const ask = asks.get(answer.ask);
        asks.delete(answer.ask);
        ask?.resolve(answer.result);
        return;
      }
      answered = true;
      unread = undefined;
      if (answer.kind === 'loaded') settle?.resolve(answer.header);
      else settle?.reject(new Error(answer.message));
    };
    // A worker that cannot start (its script refused or missing) has read
    // nothing: the page reads the text itself, and later loads too. One that
    // fails after reading has lost its products: its searches find nothing.
    const broken = () => {
      port.close();
      if (!answered && unread !== undefined) {
        workersUsable = false;
        port = inPagePort(deliver);
        port.post({ kind: 'load', text: unread, origin });
        for (const [ask, waiting] of asks) port.post({ kind: 'lookUp', ask, text: waiting.text, code: waiting.code });
        return;
      }
      for (const waiting of asks.values()) waiting.resolve(NOTHING_FOUND);
      asks.clear();
      closed = true;
    };
    let port = openPort(deliver, broken);
    port.post({ kind: 'load', text: unread, origin });

    return {
      id,
      header,
      get closed() {
        return closed;
      },
      lookUp(searchText, code) {
        if (closed) return Promise.resolve(NOTHING_FOUND);
        const ask = (nextAsk += 1);
        return new Promise<OfflineLookUp>((resolve) => {
          asks.set(ask, { text: searchText, code, resolve });
          port.post({ kind: 'lookUp', ask, text: searchText, code });
        });
      },
      close(successor) {
        if (closed) return;
        closed = true;
        port.close();
        for (const waiting of asks.values()) {
          if (successor === undefined) waiting.resolve(NOTHING_FOUND);
          else void successor(waiting.text, waiting.code).then(waiting.resolve);
        }
        asks.clear();
      },
    };
  }

  /** Searches of a header whose catalogue was replaced go to the one adopted after it. */
  function readerOf(loaded: LoadedCatalogue): CatalogueReader {
    const lookUp = (text: string, code: string): Promise<OfflineLookUp> => {
      if (!loaded.closed) return loaded.lookUp(text, code);
      if (adopted !== undefined && adopted.id > loaded.id && !adopted.closed) return adopted.lookUp(text, code);
      return Promise.resolve(NOTHING_FOUND);
    };
    return { lookUp };
  }

  return {
    async load(text, origin) {
      lastId += 1;
      const id = lastId;
      const known = await text;
      if (known === null) return undefined;
      const loaded = startLoad(id, known, origin);
      let header: SnapshotHeader;
      try {
        header = await loaded.header;
      } catch (failure) {
        loaded.close();
        throw failure;
      }
      loadedOf.set(header, loaded);
      readers.set(header, readerOf(loaded));
      return header;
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
      previous?.close((text, code) => loaded.lookUp(text, code));
      return true;
    },

    discard(header) {
      const loaded = loadedOf.get(header);
      if (loaded !== undefined && loaded !== adopted) loaded.close();
    },
  };
}
