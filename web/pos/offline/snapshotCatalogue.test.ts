// @vitest-environment node
// The page's side of the offline catalogue without workers (Node has none):
// the same keeper runs in the page, so these are the rules the shell relies
// on whatever the engine: the order of adoption, what a replaced or
// discarded catalogue answers, the texts of a refused load, the ERP's answer
// fetched by the catalogue itself, the list read a window at a time, and a
// worker that fails after its load (a stand-in worker over the same keeper).

import { createServer, type Server } from 'node:http';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Product } from '../../api/records';
import type { StoredSnapshot } from '../../native/snapshotRecords';
import { createCatalogueHandler, type CatalogueAnswer } from './catalogueKeeper';
import { partJoiner, type CatalogueMessage } from './catalogueWire';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE } from './offlineCatalogue';
import type { ResultList } from './resultList';
import { createSnapshotCatalogue, FIRST_ROWS } from './snapshotCatalogue';

const product = (id: string, name: string, code: string): Product => ({
  id,
  name,
  sku: id.toUpperCase(),
  barcodes: [{ code }],
  suggestedPrice: '1.00',
  baseUnitId: 'UN',
});

function snapshotText(generatedAt: string, products: Product[]): string {
  return JSON.stringify({ terminalId: 'terminal-1', generatedAt, policy: { enabled: true }, products });
}

const OLD = snapshotText('2026-01-01T00:00:00.000Z', [product('p1', 'Café antigo', '111')]);
const NEW = snapshotText('2026-01-02T00:00:00.000Z', [product('p2', 'Café novo', '222'), product('p3', 'Chá', '333')]);

/** Every row's name, read the way the list reads them. */
const names = async (found: { list: ResultList }) => (await found.list.rows(0, found.list.count)).map((row) => row.name);

/** A text on its way, released by the test. */
function held(text: string | null) {
  let release = () => undefined as void;
  const promise = new Promise<StoredSnapshot | null>((resolve) => {
    release = () => resolve(text === null ? null : { text });
  });
  return { promise, release };
}

describe('a snapshot catalogue', () => {
  it('answers the header without the products, with their count, and searches once adopted', async () => {
    const catalogue = createSnapshotCatalogue();
    const header = await catalogue.load({ text: NEW }, 'answer');
    expect(header).toEqual({ terminalId: 'terminal-1', generatedAt: '2026-01-02T00:00:00.000Z', policy: { enabled: true }, productCount: 2 });
    expect(catalogue.adopt(header!)).toBe(true);
    expect(await names(await catalogue.catalogueOf(header).lookUp('café', 'café'))).toEqual(['Café novo']);
    expect((await catalogue.catalogueOf(header).lookUp('333', '333')).exact?.product.id).toBe('p3');
  });

  it('answers undefined for a null text, and finds nothing without a header', async () => {
    const catalogue = createSnapshotCatalogue();
    await expect(catalogue.load(null, 'stored')).resolves.toBeUndefined();
    await expect(catalogue.load(Promise.resolve(null), 'stored')).resolves.toBeUndefined();
    expect(await catalogue.catalogueOf(undefined).lookUp('café', 'café')).toMatchObject({ exact: undefined, list: { count: 0 } });
  });

  it.each([
    ['answer', INVALID_ANSWER_MESSAGE],
    ['stored', STORED_SNAPSHOT_UNREADABLE_MESSAGE],
  ] as const)('refuses a malformed %s text with its message', async (origin, message) => {
    const catalogue = createSnapshotCatalogue();
    await expect(catalogue.load({ text: '{"products": 7}' }, origin)).rejects.toThrow(message);
    await expect(catalogue.load({ text: '{"products": [' }, origin)).rejects.toThrow(message);
  });

  it('keeps the order of the calls: an older text that arrives late is refused once a newer one is in use', async () => {
    const catalogue = createSnapshotCatalogue();
    const stored = held(OLD);
    const late = catalogue.load(stored.promise, 'stored');
    const fresh = await catalogue.load({ text: NEW }, 'answer');
    expect(catalogue.adopt(fresh!)).toBe(true);
    stored.release();
    const old = await late;
    expect(catalogue.adopt(old!)).toBe(false);
    expect(await names(await catalogue.catalogueOf(fresh).lookUp('café', 'café'))).toEqual(['Café novo']);
    // Whoever still held the refused header would search the newer catalogue.
    expect(await names(await catalogue.catalogueOf(old).lookUp('café', 'café'))).toEqual(['Café novo']);
  });

  it('a header whose catalogue was replaced searches the one adopted after it', async () => {
    const catalogue = createSnapshotCatalogue();
    const first = await catalogue.load({ text: OLD }, 'stored');
    catalogue.adopt(first!);
    const waiting = catalogue.catalogueOf(first).lookUp('café', 'café');
    const second = await catalogue.load({ text: NEW }, 'answer');
    // Until the new one is adopted, the old one answers.
    expect(await names(await catalogue.catalogueOf(first).lookUp('café', 'café'))).toEqual(['Café antigo']);
    catalogue.adopt(second!);
    expect(await names(await waiting)).toEqual(['Café antigo']);
    expect(await names(await catalogue.catalogueOf(first).lookUp('café', 'café'))).toEqual(['Café novo']);
  });

  it('a discarded catalogue leaves the adopted one in use', async () => {
    const catalogue = createSnapshotCatalogue();
    const inUse = await catalogue.load({ text: OLD }, 'stored');
    catalogue.adopt(inUse!);
    const unsaved = await catalogue.load({ text: NEW }, 'answer');
    catalogue.discard(unsaved!);
    catalogue.discard(inUse!);
    expect(catalogue.adopt(unsaved!)).toBe(false);
    expect(await names(await catalogue.catalogueOf(inUse).lookUp('café', 'café'))).toEqual(['Café antigo']);
    expect(await catalogue.catalogueOf(unsaved).lookUp('café', 'café')).toMatchObject({ exact: undefined, list: { count: 0 } });
  });
});

const many = (count: number) => Array.from({ length: count }, (_, index) => product(`p${index}`, `Produto ${String(index).padStart(6, '0')}`, `7890${index}`));

describe('the list of a search', () => {
  it('holds every hit in catalogue order and reads the rows a window at a time, the first window with the answer', async () => {
    const catalogue = createSnapshotCatalogue();
    const header = await catalogue.load({ text: snapshotText('2026-01-01T00:00:00.000Z', many(1000)) }, 'stored');
    catalogue.adopt(header!);
    const { exact, list } = await catalogue.catalogueOf(header).lookUp('Produto 000', 'PRODUTO000');
    expect([exact, list.count]).toEqual([undefined, 1000]);
    const first = await list.rows(0, FIRST_ROWS);
    expect(first.map((row) => row.name)).toEqual(many(FIRST_ROWS).map((entry) => entry.name));
    expect(first[0]).toEqual({ name: 'Produto 000000', sku: 'P0', suggestedPrice: '1.00', allowPosPriceOverride: false, variants: [] });
    expect((await list.rows(990, 2000)).map((row) => row.sku)).toEqual(['P990', 'P991', 'P992', 'P993', 'P994', 'P995', 'P996', 'P997', 'P998', 'P999']);
    expect(await list.rows(60, 70)).toHaveLength(10);
    expect(await list.rows(1000, 1010)).toEqual([]);
    expect(await list.product(777)).toEqual(many(1000)[777]);
    await expect(list.product(1000)).rejects.toThrow();
  });

  it('answers an exact code with the whole product and no list', async () => {
    const catalogue = createSnapshotCatalogue();
    const header = await catalogue.load({ text: NEW }, 'stored');
    catalogue.adopt(header!);
    const found = await catalogue.catalogueOf(header).lookUp('222', '222');
    expect(found.exact).toEqual({ product: product('p2', 'Café novo', '222'), variant: undefined });
    expect(found.list.count).toBe(0);
  });

  it('hands the host the text it read, byte for byte, where there is no host', async () => {
    const catalogue = createSnapshotCatalogue();
    const text = snapshotText('2026-01-03T00:00:00.000Z', [product('p9', 'Pão de açúcar 😀', '999')]);
    const header = await catalogue.load({ text }, 'answer');
    expect(await catalogue.storedForm(header!, false)).toEqual({ text });
    catalogue.discard(header!);
    await expect(catalogue.storedForm(header!, false)).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
  });
});

describe('the ERP answer fetched by the catalogue', () => {
  let server: Server;
  let base = '';
  const seen: { url?: string; headers: Record<string, string | string[] | undefined> }[] = [];
  const EMOJI = snapshotText('2026-01-04T00:00:00.000Z', [product('p8', 'Pão de açúcar 😀 "especial"', '888'), product('p9', 'Chá', '999')]);
  const ANSWERS: Record<string, [number, string | Buffer]> = {
    '/ok': [200, NEW],
    '/marked': [200, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(EMOJI)])],
    '/not-utf8': [200, Buffer.concat([Buffer.from(NEW.slice(0, 40)), Buffer.from([0xc3, 0x28]), Buffer.from(NEW.slice(40))])],
    '/empty': [200, ''],
    '/malformed': [200, '{"products": ['],
    '/refused': [403, '{"message":"Terminal bloqueado"}'],
    '/expired': [401, ''],
  };
  beforeAll(async () => {
    server = createServer((request, response) => {
      seen.push({ url: request.url, headers: request.headers });
      const [status, body] = ANSWERS[request.url ?? ''] ?? [404, 'nada'];
      response.writeHead(status, { 'content-type': 'application/json; charset=utf-8' });
      // In pieces of 5 bytes, so characters and escapes are cut between pieces.
      const bytes = Buffer.from(body);
      for (let at = 0; at < bytes.length; at += 5) response.write(bytes.subarray(at, at + 5));
      response.end();
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const address = server.address();
    base = `http://127.0.0.1:${typeof address === 'object' && address !== null ? address.port : 0}`;
  });
  afterAll(() => server.close());

  it.each([
    ['/empty', { status: 200, body: null }],
    ['/refused', { status: 403, text: '{"message":"Terminal bloqueado"}' }],
    ['/expired', { status: 401, text: '' }],
  ])('answers %s as the pipeline takes it', async (path, expected) => {
    await expect(createSnapshotCatalogue().fetchAnswer(base + path, { method: 'GET' })).resolves.toEqual(expected);
  });

  it('reads a 2xx body into a catalogue of its own, sent with the pipeline\'s headers', async () => {
    const catalogue = createSnapshotCatalogue();
    const answer = await catalogue.fetchAnswer(`${base}/ok`, { method: 'GET', headers: { authorization: 'Bearer abc', 'x-device-id': 'd1' }, cache: 'no-store' });
    expect(seen.at(-1)?.headers).toMatchObject({ authorization: 'Bearer abc', 'x-device-id': 'd1' });
    const header = 'body' in answer ? answer.body : null;
    expect(header).toMatchObject({ productCount: 2 });
    expect(catalogue.adopt(header!)).toBe(true);
    expect(await names(await catalogue.catalogueOf(header!).lookUp('café', 'café'))).toEqual(['Café novo']);
    expect(await catalogue.storedForm(header!, false)).toEqual({ text: NEW });
  });

  it('reads a body that arrives in pieces, a byte order mark before it, into the same catalogue, stored without the mark', async () => {
    const catalogue = createSnapshotCatalogue();
    const answer = await catalogue.fetchAnswer(`${base}/marked`, {});
    const header = 'body' in answer ? answer.body : null;
    catalogue.adopt(header!);
    const found = await catalogue.catalogueOf(header!).lookUp('AÇÚCAR 😀', 'AÇÚCAR😀');
    expect(await found.list.product(0)).toEqual(product('p8', 'Pão de açúcar 😀 "especial"', '888'));
    expect((await catalogue.catalogueOf(header!).lookUp('999', '999')).exact?.product.name).toBe('Chá');
    expect(await catalogue.storedForm(header!, false)).toEqual({ text: EMOJI });
  });

  it('tells its watchers how far the answer and its save have come, and nothing of a stored text read', async () => {
    const catalogue = createSnapshotCatalogue();
    const heard: unknown[] = [];
    const stop = catalogue.watchProgress((progress) => heard.push(progress));
    await catalogue.load({ text: OLD }, 'stored');
    expect(heard).toEqual([]);
    const answer = await catalogue.fetchAnswer(`${base}/ok`, {});
    const header = 'body' in answer ? answer.body : null;
    await catalogue.storedForm(header!, false);
    stop();
    await catalogue.fetchAnswer(`${base}/ok`, {});
    expect(heard.at(0)).toEqual({ stage: 'downloading' });
    // The first piece is told at once; later ones at most a few times a second.
    const reading = heard.slice(1, -1);
    expect(reading.length).toBeGreaterThan(0);
    expect(reading).toEqual(reading.map(() => expect.objectContaining({ stage: 'reading', total: undefined })));
    expect(heard.at(-1)).toEqual({ stage: 'saving' });
  });

  it('refuses a malformed body with the answer\'s message, and fails as fetch does when the ERP is not reached', async () => {
    const catalogue = createSnapshotCatalogue();
    await expect(catalogue.fetchAnswer(`${base}/malformed`, {})).rejects.toThrow(INVALID_ANSWER_MESSAGE);
    await expect(catalogue.fetchAnswer(`${base}/not-utf8`, {})).rejects.toThrow(INVALID_ANSWER_MESSAGE);
    await expect(catalogue.fetchAnswer('http://127.0.0.1:1/nada', {})).rejects.toBeInstanceOf(TypeError);
  });
});

/** A worker of the engine, standing in with the same keeper, that the test can make fail. */
class StandInWorker extends EventTarget {
  static started: StandInWorker[] = [];
  private ended = false;
  private readonly receive = partJoiner(
    createCatalogueHandler((answer: CatalogueAnswer, transfer) => {
      const data = structuredClone(answer, { transfer });
      setImmediate(() => {
        if (!this.ended) this.dispatchEvent(new MessageEvent('message', { data }));
      });
    }),
  );
  constructor() {
    super();
    StandInWorker.started.push(this);
  }
  postMessage(message: CatalogueMessage, transfer: Transferable[] = []): void {
    const data = structuredClone(message, { transfer });
    setImmediate(() => {
      if (!this.ended) this.receive(data);
    });
  }
  terminate(): void {
    this.ended = true;
  }
  /** As a worker out of memory: it stops, and the page gets its error event. */
  fail(): void {
    this.ended = true;
    this.dispatchEvent(new Event('error', { cancelable: true }));
  }
}

/** The last worker started: the one holding the catalogue just loaded. */
function keepingWorker(): StandInWorker {
  const worker = StandInWorker.started.at(-1);
  if (worker === undefined) throw new Error('no worker was started');
  return worker;
}

describe('a catalogue whose worker fails after its load', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    StandInWorker.started = [];
  });

  it('says so on every search until the stored snapshot is read again into a new worker, then finds again', async () => {
    vi.stubGlobal('Worker', StandInWorker);
    let release = () => undefined as void;
    const storedRead = new Promise<void>((resolve) => {
      release = resolve;
    });
    const storedSource = vi.fn(async (): Promise<StoredSnapshot | null> => {
      await storedRead;
      return { text: OLD };
    });
    const catalogue = createSnapshotCatalogue({ storedSource });
    const header = await catalogue.load({ text: OLD }, 'stored');
    catalogue.adopt(header!);
    const list = (await catalogue.catalogueOf(header).lookUp('café', 'café')).list;

    const waiting = catalogue.catalogueOf(header).lookUp('café', 'café');
    keepingWorker().fail();
    await expect(waiting).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    await expect(catalogue.catalogueOf(header).lookUp('111', '111')).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    await expect(catalogue.storedForm(header!, false)).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    await expect(list.product(0)).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    expect(storedSource).toHaveBeenCalledTimes(1);

    release();
    const found = await vi.waitFor(() => catalogue.catalogueOf(header).lookUp('111', '111'));
    expect(found.exact?.product.id).toBe('p1');
    // The list drawn before the failure reads its hits again from the new worker.
    expect((await list.product(0)).id).toBe('p1');
  });

  it('stays failing while nothing is stored', async () => {
    vi.stubGlobal('Worker', StandInWorker);
    const catalogue = createSnapshotCatalogue({ storedSource: async () => null });
    const header = await catalogue.load({ text: NEW }, 'answer');
    catalogue.adopt(header!);
    keepingWorker().fail();
    await expect(catalogue.catalogueOf(header).lookUp('chá', 'chá')).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
    await expect(catalogue.catalogueOf(header).lookUp('chá', 'chá')).rejects.toThrow(STORED_SNAPSHOT_UNREADABLE_MESSAGE);
  });
});
