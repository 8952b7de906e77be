// The offline catalogue in a real engine: the page's client with its module
// workers, and the same client kept in the page, over one snapshot text.
// Sets window.catalogueProbe for the test to call.

import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { createSnapshotCatalogue } from '../../pos/offline/snapshotCatalogue';
import { CatalogueLoading } from '../CatalogueLoading';
import type { SnapshotOrigin } from '../../pos/offline/offlineCatalogue';
import type { ResultList } from '../../pos/offline/resultList';

/** A snapshot text, or one of `large` products named "Produto NNNNNN" built here (beside the given ones). */
type ProbeText = string | { large: number; products: unknown[] };

interface ListSeen {
  count: number;
  windows: { start: number; end: number; rows: unknown[] }[];
  last?: unknown;
}

declare global {
  interface Window {
    catalogueProbe: {
      lookUps(text: ProbeText, origin: SnapshotOrigin, workers: boolean, asks: [string, string][]): Promise<unknown>;
      workerSeen: () => boolean;
      /** The longest answer any worker has sent the page, as JSON text. */
      largestAnswer: () => number;
      endedAfterLoad(text: string, asks: [string, string]): Promise<unknown>;
      /** Fetches the ERP's answer at the address with the line of an activation drawn in #progress; answers its product count. */
      fetchWithProgress(url: string): Promise<unknown>;
    };
  }
}

const started: Worker[] = [];
let largestAnswer = 0;
const RealWorker = window.Worker;
window.Worker = class extends RealWorker {
  constructor(url: string | URL, options?: WorkerOptions) {
    super(url, options);
    started.push(this);
    this.addEventListener('message', (event: MessageEvent) => {
      largestAnswer = Math.max(largestAnswer, JSON.stringify(event.data)?.length ?? 0);
    });
  }
};

function textOf(text: ProbeText): string {
  if (typeof text === 'string') return text;
  const products = [...text.products];
  for (let index = 0; index < text.large; index += 1) {
    const number = String(index).padStart(6, '0');
    products.push({ id: `g${number}`, name: `Produto ${number}`, sku: `G${number}`, barcodes: [{ code: `2${number}` }], suggestedPrice: '1.5', baseUnitId: 'UN' });
  }
  return JSON.stringify({ terminalId: 'terminal-1', generatedAt: '2026-12-16T10:00:00.000Z', policy: { enabled: true }, products });
}

/** What a list shows: its count, its first window, one from the middle, its last rows and its last product. */
async function seen(list: ResultList): Promise<ListSeen> {
  const windows: ListSeen['windows'] = [];
  const middle = Math.floor(list.count / 2);
  for (const [start, end] of [
    [0, 64],
    [middle, middle + 100],
    [list.count - 10, list.count],
  ]) {
    windows.push({ start, end, rows: [...(await list.rows(start, end))] });
  }
  return { count: list.count, windows, last: list.count === 0 ? undefined : await list.product(list.count - 1) };
}

window.catalogueProbe = {
  async lookUps(text, origin, workers, asks) {
    const catalogue = createSnapshotCatalogue({ workers });
    try {
      const header = await catalogue.load({ text: textOf(text) }, origin);
      if (header === undefined) return { header: null };
      catalogue.adopt(header);
      const found = [];
      for (const [search, code] of asks) {
        const { exact, list } = await catalogue.catalogueOf(header).lookUp(search, code);
        found.push({ exact, list: await seen(list) });
      }
      return { header, found };
    } catch (failure) {
      return { refused: failure instanceof Error ? failure.message : String(failure) };
    }
  },
  async fetchWithProgress(url) {
    const catalogue = createSnapshotCatalogue();
    // Where the setup screen draws it, so the style sheet's rules for that screen apply.
    const screen = document.createElement('main');
    screen.className = 'setup-shell';
    const section = document.createElement('section');
    const host = document.createElement('div');
    host.id = 'progress';
    host.style.display = 'contents';
    const error = document.createElement('p');
    error.className = 'form-error';
    error.textContent = 'Falha ao registrar terminal';
    section.append(host, error);
    screen.append(section);
    document.body.append(screen);
    const root = createRoot(host);
    const stop = catalogue.watchProgress((progress) => flushSync(() => root.render(createElement(CatalogueLoading, { progress }))));
    try {
      const answer = await catalogue.fetchAnswer(url, {});
      return 'body' in answer ? answer.body?.productCount : answer;
    } finally {
      stop();
    }
  },
  workerSeen: () => started.length > 0,
  largestAnswer: () => largestAnswer,
  async endedAfterLoad(text, [search, code]) {
    const catalogue = createSnapshotCatalogue({ storedSource: async () => ({ text }) });
    const header = await catalogue.load({ text }, 'stored');
    if (header === undefined || !catalogue.adopt(header)) return { notTaken: true };
    const before = (await catalogue.catalogueOf(header).lookUp(search, code)).list.count;
    const workers = started.length;
    // Ended from outside, as the engine ends a worker: no error event reaches the page.
    started[started.length - 1].terminate();
    let failure = '';
    try {
      await catalogue.catalogueOf(header).lookUp(search, code);
    } catch (error) {
      failure = error instanceof Error ? error.message : String(error);
    }
    for (;;) {
      try {
        const after = (await catalogue.catalogueOf(header).lookUp(search, code)).list.count;
        return { before, failure, after, workersStarted: started.length - workers };
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    }
  },
};
