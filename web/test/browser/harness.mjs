// @ts-check
// The page's code in a real engine: a test entry (TypeScript or TSX, React
// included) bundled with Vite from node_modules into one classic script,
// served with a small HTML page on 127.0.0.1, and opened in Debian's
// /usr/bin/chromium through playwright-core (nothing downloaded), each run
// with a fresh profile folder.
//
//   import { chromiumMissing, openBundledPage } from '../test/browser/harness.mjs';
//   describe.skipIf(chromiumMissing())('...', () => {
//     const opened = await openBundledPage(new URL('./browser/myPage.ts', import.meta.url), {
//       body: '<div id="root"></div>',
//     });
//     await opened.page.keyboard.press('Enter');
//     await opened.close();
//   });
//
// bundleEntry alone gives the script text, for engines driven another way
// (the real window of tests/e2e runs it through WebDriver's execute).

import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_ARGS = Object.freeze([
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]);

const webRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The reason to skip, or '' when chromium is installed. */
export function chromiumMissing() {
  return existsSync(CHROMIUM) ? '' : `${CHROMIUM} is not installed (Debian package chromium)`;
}

/**
 * Bundles one entry module and everything it imports into one classic script
 * (an IIFE that imports nothing), with its style sheet if it imports one.
 * @param {string | URL} entry path or file URL of the entry
 * @returns {Promise<{ js: string, css: string }>}
 */
export async function bundleEntry(entry) {
  const { build } = await import('vite');
  const { default: react } = await import('@vitejs/plugin-react');
  const entryPath = entry instanceof URL ? fileURLToPath(entry) : entry;
  const result = await build({
    configFile: false,
    root: webRoot,
    logLevel: 'silent',
    publicDir: false,
    plugins: [react()],
    define: { 'process.env.NODE_ENV': JSON.stringify('development') },
    build: {
      write: false,
      minify: false,
      sourcemap: false,
      emptyOutDir: false,
      cssCodeSplit: false,
      lib: { entry: entryPath, formats: ['iife'], name: 'browserTestEntry', fileName: () => 'entry.js' },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]).flatMap((one) => ('output' in one ? one.output : []));
  let js = '';
  let css = '';
  for (const item of outputs) {
    if (item.type === 'chunk') js += item.code;
    else if (item.fileName.endsWith('.css')) css += typeof item.source === 'string' ? item.source : Buffer.from(item.source).toString('utf8');
  }
  return { js, css };
}

/**
 * Serves one page on 127.0.0.1 (a free port): "/" is the HTML with the body
 * given, "/entry.js" the script and "/entry.css" the style sheet.
 * @param {{ js: string, css?: string, body?: string, title?: string }} page
 * @returns {Promise<{ url: string, origin: string, close: () => Promise<void> }>}
 */
export async function servePage(page) {
  const html = `<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>${page.title ?? 'test'}</title>
<link rel="stylesheet" href="/entry.css"></head><body>${page.body ?? ''}<script src="/entry.js"></script></body></html>`;
  /** @type {Record<string, [string, string]>} */
  const files = {
    '/': ['text/html; charset=utf-8', html],
    '/entry.js': ['text/javascript; charset=utf-8', page.js],
    '/entry.css': ['text/css; charset=utf-8', page.css ?? ''],
  };
  const server = createServer((request, response) => {
    const file = files[new URL(request.url ?? '/', 'http://page').pathname];
    if (file === undefined) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': file[0], 'cache-control': 'no-store' });
    response.end(file[1]);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const address = server.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  return {
    url: `${origin}/`,
    origin,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

/**
 * Chromium with a fresh profile folder, removed on close.
 * @param {{ viewport?: { width: number, height: number } }} [options]
 */
export async function launchChromium(options = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'pdv-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: options.viewport ?? { width: 1280, height: 800 },
    args: [...CHROMIUM_ARGS],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Bundles the entry, serves it and opens it in chromium.
 * @param {string | URL} entry
 * @param {{
 *   body?: string,
 *   viewport?: { width: number, height: number },
 *   beforeLoad?: (page: import('playwright-core').Page) => Promise<void>,
 *   load?: boolean,
 * }} [options] beforeLoad runs on the blank page before the entry loads (page.clock.install, routes);
 *   with load: false the page stays blank, for a test that opens `url` itself (with a query, at a size)
 */
export async function openBundledPage(entry, options = {}) {
  const bundle = await bundleEntry(entry);
  const served = await servePage({ ...bundle, body: options.body });
  const browser = await launchChromium({ viewport: options.viewport });
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const errors = /** @type {string[]} */ ([]);
  page.on('pageerror', (error) => errors.push(String(error)));
  await options.beforeLoad?.(page);
  if (options.load !== false) await page.goto(served.url);
  return {
    page,
    url: served.url,
    /** Uncaught errors of the page so far. */
    errors,
    async close() {
      await browser.close();
      await served.close();
    },
  };
}
