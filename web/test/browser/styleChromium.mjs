// Chromium for the style checks (launched as harness.mjs launches it), the
// built page served from a folder on 127.0.0.1, and the small driver the
// style journey speaks (see styleJourney.mjs), so the same journey runs here
// and in the real window.
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

import { launchChromium } from './harness.mjs';

const TYPES = /** @type {Record<string, string>} */ ({
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.ico': 'image/x-icon',
});

/**
 * Serves a built page folder on 127.0.0.1 (a free port), files only. With
 * `sandboxed` the page is a sandboxed document (an opaque origin without
 * local storage), as a browser that refuses the page its storage would give.
 * @param {string} folder
 * @param {{ sandboxed?: boolean }} [options]
 * @returns {Promise<{ origin: string, close: () => Promise<void> }>}
 */
export async function servePage(folder, { sandboxed = false } = {}) {
  const root = normalize(folder + sep);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://page').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    /** @type {Record<string, string>} */
    const headers = { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' };
    if (sandboxed) {
      // The opaque origin fetches the module as a cross-origin script.
      headers['access-control-allow-origin'] = '*';
      if (extname(file) === '.html') headers['content-security-policy'] = 'sandbox allow-scripts';
    }
    response.writeHead(200, headers);
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/**
 * @typedef {object} StyleDriver what the style journey needs of an engine
 * @property {string} engine
 * @property {{ width: number, height: number }} minimum the smallest window the engine can take
 * @property {(width: number, height: number) => Promise<void>} resize sets the page's viewport
 * @property {<T>(fn: (arg?: any) => T, arg?: unknown) => Promise<T>} evaluate runs a self-contained function in the page with one argument
 * @property {(css: string) => Promise<void>} click a real click on the first visible match
 * @property {(text: string, scope?: string) => Promise<void>} clickButton a real click on the first visible button reading text (inside scope)
 * @property {(css: string, text: string) => Promise<void>} fill replaces a field's text by typing
 * @property {(css: string, value: string) => Promise<void>} select chooses an option of a list by value
 * @property {(key: string) => Promise<void>} press a key on the page (F2, Escape, Enter, ...)
 * @property {(name: string) => Promise<string>} screenshot saves a picture; gives its path
 * @property {() => Promise<void>} reload
 * @property {() => Promise<void>} close
 */

/**
 * Starts chromium with a fresh profile on the page at `url`.
 * @param {string} url
 * @param {string} screenshotDir
 * @returns {Promise<StyleDriver>}
 */
export async function openChromium(url, screenshotDir) {
  const browser = await launchChromium();
  const { context } = browser;
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  /** @param {string} text @param {string} scope */
  const buttonReading = (text, scope) => page.locator(`${scope} button:visible`, { hasText: text }).first();
  return {
    engine: 'chromium',
    minimum: { width: 0, height: 0 },
    resize: (width, height) => page.setViewportSize({ width, height }),
    evaluate: (fn, arg) => page.evaluate(/** @type {any} */ (fn), arg),
    click: (css) => page.locator(`${css} >> visible=true`).first().click(),
    clickButton: (text, scope = 'body') => buttonReading(text, scope).click(),
    fill: (css, text) => page.locator(`${css} >> visible=true`).first().fill(text),
    select: async (css, value) => {
      await page.locator(`${css} >> visible=true`).first().selectOption(value);
    },
    press: (key) => page.keyboard.press(key),
    screenshot: async (name) => {
      mkdirSync(screenshotDir, { recursive: true });
      const file = join(screenshotDir, `${name}.png`);
      await page.screenshot({ path: file });
      return file;
    },
    reload: async () => {
      await page.reload();
    },
    close: () => browser.close(),
  };
}
