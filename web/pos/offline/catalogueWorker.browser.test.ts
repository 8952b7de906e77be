// @vitest-environment node
// The offline catalogue's real module worker in chromium: the probe page is
// built by Vite as the page is (an ES module that starts the worker from its
// own asset), served from one origin, and its client asked the same
// questions with the worker and with the keeper in the page.

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { chromiumMissing, launchChromium } from '../../test/browser/harness.mjs';
import { STORED_SNAPSHOT_UNREADABLE_MESSAGE } from './offlineCatalogue';

const web = fileURLToPath(new URL('../../', import.meta.url));
const entry = fileURLToPath(new URL('../../shell/browser/catalogueWorkerPage.ts', import.meta.url));

async function buildProbe(folder: string): Promise<void> {
  const { build } = await import('vite');
  await build({
    configFile: false,
    root: web,
    logLevel: 'silent',
    publicDir: false,
    build: {
      outDir: folder,
      emptyOutDir: true,
      minify: false,
      modulePreload: false,
      rolldownOptions: { input: { probe: entry }, output: { format: 'es', entryFileNames: 'probe.js' } },
    },
    worker: { format: 'es', rolldownOptions: { output: { entryFileNames: 'assets/[name]-[hash].js' } } },
  });
}

/** A large snapshot answered in pieces, each sent when the test releases it, with its length announced. */
const held = { pieces: [] as Buffer[], sent: 0, waiting: undefined as (() => void) | undefined };
function releasePiece(): void {
  held.sent += 1;
  held.waiting?.();
}

function serve(folder: string): Promise<{ server: Server; url: string }> {
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://probe').pathname;
    if (path === '/held-snapshot') {
      response.writeHead(200, { 'content-type': 'application/json', 'content-length': held.pieces.reduce((sum, piece) => sum + piece.length, 0) });
      let written = 0;
      const writeReleased = () => {
        while (written < held.sent && written < held.pieces.length) response.write(held.pieces[written++]);
        if (written === held.pieces.length) response.end();
      };
      held.waiting = writeReleased;
      writeReleased();
      return;
    }
    if (path === '/') {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end('<!doctype html><html><head><meta charset="utf-8"></head><body><script type="module" src="/probe.js"></script></body></html>');
      return;
    }
    try {
      const body = readFileSync(join(folder, path.slice(1)));
      response.writeHead(200, { 'content-type': 'text/javascript; charset=utf-8' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      resolve({ server, url: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/` });
    }),
  );
}

const products = [
  { id: 'p1', name: 'Água Mineral 500 ml', sku: 'AGU500', barcodes: [{ code: 'ABC123' }], suggestedPrice: '2', baseUnitId: 'UN' },
  {
    id: 'p2',
    name: 'Camiseta',
    sku: 'CAM',
    barcodes: [{ code: '789000' }],
    variants: [{ id: 'v-m', name: 'Camiseta M', sku: 'CAM-M', barcodes: [{ code: '789002' }] }],
    suggestedPrice: '30',
    baseUnitId: 'UN',
  },
  { id: 'p3', name: 'Camiseta brinde', sku: '789002', barcodes: [], suggestedPrice: '0', baseUnitId: 'UN' },
];
const SNAPSHOT = JSON.stringify({ terminalId: 'terminal-1', generatedAt: '2026-12-16T10:00:00.000Z', policy: { enabled: true }, products });
const ASKS: [string, string][] = [
  ['água', 'água'],
  ['camiseta', 'camiseta'],
  ['abc 123', 'abc123'],
  ['789002', '789002'],
  ['nada disso', 'nadadisso'],
];

describe.skipIf(chromiumMissing() !== '')('the catalogue worker in chromium', () => {
  let folder: string;
  let served: { server: Server; url: string };
  let browser: Awaited<ReturnType<typeof launchChromium>>;
  let page: Page;
  const errors: string[] = [];

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'pdv-catalogue-probe-'));
    await buildProbe(folder);
    served = await serve(folder);
    browser = await launchChromium();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(served.url);
    await page.waitForFunction(() => window.catalogueProbe !== undefined);
  });
  afterAll(async () => {
    await browser?.close();
    served?.server.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  const ask = (text: string, origin: 'answer' | 'stored', workers: boolean) =>
    page.evaluate(([t, o, w, a]) => window.catalogueProbe.lookUps(t, o, w, a), [text, origin, workers, ASKS] as const);

  const names = (list: { windows: { rows: unknown[] }[] }) => list.windows[0].rows.map((row) => (row as { name: string }).name);

  it('answers every search in the worker as the page itself does, in the same order', async () => {
    const inWorker = await ask(SNAPSHOT, 'answer', true);
    expect(await page.evaluate(() => window.catalogueProbe.workerSeen())).toBe(true);
    const inPage = await ask(SNAPSHOT, 'answer', false);
    expect(inWorker).toEqual(inPage);
    const { header, found } = inWorker as {
      header: Record<string, unknown>;
      found: { exact?: { product: { id: string }; variant?: { id: string } }; list: { count: number; windows: { rows: unknown[] }[] } }[];
    };
    expect(header).toEqual({ terminalId: 'terminal-1', generatedAt: '2026-12-16T10:00:00.000Z', policy: { enabled: true }, productCount: 3 });
    expect(found.map((result) => [result.exact?.product.id, result.exact?.variant?.id, names(result.list)])).toEqual([
      [undefined, undefined, ['Água Mineral 500 ml']],
      [undefined, undefined, ['Camiseta', 'Camiseta brinde']],
      ['p1', undefined, []],
      ['p2', 'v-m', []],
      [undefined, undefined, []],
    ]);
    expect(errors).toEqual([]);
  });

  it('answers a search that finds the whole of a large catalogue as the page does, every hit reachable', async () => {
    const large = { large: 100_000, products };
    const asks: [string, string][] = [
      ['Produto', 'PRODUTO'],
      ['produto 05', 'PRODUTO05'],
      ['Produto 050000', 'PRODUTO050000'],
      ['2050000', '2050000'],
      ['camiseta', 'CAMISETA'],
    ];
    const run = (workers: boolean) =>
      page.evaluate(([t, w, a]) => window.catalogueProbe.lookUps(t, 'stored', w, a), [large, workers, asks] as const);
    const inWorker = (await run(true)) as { found: { list: { count: number; windows: { rows: { name: string }[] }[]; last?: { id: string } } }[] };
    // The catalogue stayed in its worker: the page heard the header, counts and windows of rows.
    expect(await page.evaluate(() => window.catalogueProbe.largestAnswer())).toBeLessThan(64 * 1024);
    expect(inWorker.found.map((result) => result.list.count)).toEqual([100_000, 10_000, 1, 0, 2]);
    const all = inWorker.found[0].list;
    expect([all.windows[0].rows[0].name, all.windows[1].rows[0].name, all.windows[2].rows[9].name, all.last?.id]).toEqual([
      'Produto 000000',
      'Produto 050000',
      'Produto 099999',
      'g099999',
    ]);
    expect(await run(false)).toEqual(inWorker);
  });

  it('says the catalogue is unreadable once its worker is ended after the load, until the stored snapshot is read into a new one', async () => {
    const outcome = await page.evaluate(([text]) => window.catalogueProbe.endedAfterLoad(text, ['camiseta', 'CAMISETA']), [SNAPSHOT] as const);
    // The stored text is read again by a new worker, which keeps it.
    expect(outcome).toEqual({ before: 2, failure: STORED_SNAPSHOT_UNREADABLE_MESSAGE, after: 2, workersStarted: 1 });
  });

  it('shows the products read growing while a large answer arrives, then its whole count', async () => {
    // A large shop's catalogue, as an activation downloads it.
    const PRODUCTS = 100_000;
    const large = Array.from({ length: PRODUCTS }, (_, index) => {
      const number = String(index).padStart(6, '0');
      return { id: `g${number}`, name: `Produto ${number}`, sku: `G${number}`, barcodes: [{ code: `2${number}` }], suggestedPrice: '1.5', baseUnitId: 'UN' };
    });
    const bytes = Buffer.from(JSON.stringify({ terminalId: 'terminal-1', generatedAt: '2026-12-16T10:00:00.000Z', products: large }));
    const PIECES = 5;
    const size = Math.ceil(bytes.length / PIECES);
    held.pieces = Array.from({ length: PIECES }, (_, index) => bytes.subarray(index * size, (index + 1) * size));
    held.sent = 0;
    await page.addStyleTag({ content: readFileSync(join(web, 'styles', 'app.css'), 'utf8') });
    const counted = page.evaluate((url) => window.catalogueProbe.fetchWithProgress(url), `${served.url}held-snapshot`);
    await page.waitForFunction(() => document.querySelector('#progress')?.textContent?.includes('Baixando o catálogo…'));
    // The line and the screen's error in the message colours of the style sheet, not the lead paragraph's.
    const colours = await page.evaluate(() =>
      ['.setup-shell #progress > .form-notice', '.setup-shell section > .form-error'].map((selector) => {
        const style = getComputedStyle(document.querySelector(selector)!);
        return [style.color, style.backgroundColor];
      }),
    );
    expect(colours).toEqual([
      ['rgb(11, 121, 84)', 'rgb(237, 249, 244)'],
      ['rgb(184, 57, 57)', 'rgb(255, 240, 240)'],
    ]);
    const seen: number[] = [];
    for (let piece = 0; piece < PIECES - 1; piece += 1) {
      releasePiece();
      const previous = seen.at(-1) ?? 0;
      const handle = await page.waitForFunction((before) => {
        const bar = document.querySelector<HTMLProgressElement>('#progress progress');
        return bar !== null && bar.hasAttribute('value') && bar.value > before ? [bar.value, bar.max, bar.getAttribute('aria-valuetext')] : false;
      }, previous);
      const [value, max, text] = (await handle.jsonValue()) as [number, number, string];
      seen.push(value);
      // The whole is estimated from the announced length: near the real count from the first piece on.
      expect(Math.abs(max - PRODUCTS)).toBeLessThan(PRODUCTS / 100);
      expect(text).toBe(`Lendo produtos: ${value.toLocaleString('pt-BR')} de cerca de ${max.toLocaleString('pt-BR')}`);
    }
    releasePiece();
    expect(await counted).toBe(PRODUCTS);
    expect(seen.length).toBe(PIECES - 1);
    expect(errors).toEqual([]);
  });

  it.each([
    ['answer', INVALID_ANSWER_MESSAGE],
    ['stored', STORED_SNAPSHOT_UNREADABLE_MESSAGE],
  ] as const)('refuses a malformed %s text in the worker with its message', async (origin, message) => {
    expect(await ask('{"products": {"count": 3}}', origin, true)).toEqual({ refused: message });
  });
});
