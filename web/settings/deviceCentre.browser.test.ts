// @vitest-environment node
// The device centre in a real engine (Debian's chromium through
// playwright-core) with the application's style sheet: the panel against the
// right edge in two scrolling columns, one column on a narrow window, closing
// only on a press on the backdrop itself, and stored texts drawn as text.

import react from '@vitejs/plugin-react';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

const pageFolder = fileURLToPath(new URL('./browser/', import.meta.url));
const TYPES: Record<string, string> = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

let server: Server;
let origin = '';
let context: BrowserContext;
let page: Page;
const folders: string[] = [];

function serve(folder: string): Promise<void> {
  const root = normalize(folder + sep);
  server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://page').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
      resolve();
    }),
  );
}

beforeAll(async () => {
  const outDir = mkdtempSync(join(tmpdir(), 'pdv-device-centre-page-'));
  const profile = mkdtempSync(join(tmpdir(), 'pdv-device-centre-chromium-'));
  folders.push(outDir, profile);
  await build({
    root: pageFolder,
    base: './',
    configFile: false,
    logLevel: 'silent',
    plugins: [react()],
    build: { outDir, emptyOutDir: true },
  });
  await serve(outDir);
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  page = context.pages()[0] ?? (await context.newPage());
}, 120_000);

afterAll(async () => {
  await context?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve(undefined)));
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
});

async function openAt(width: number, height: number) {
  await page.setViewportSize({ width, height });
  await page.goto(`${origin}/index.html`);
  await page.locator('.settings-panel').waitFor();
}

const box = async (css: string) => {
  const found = await page.locator(css).first().boundingBox();
  if (found === null) throw new Error(`${css} is not drawn`);
  return found;
};

describe('in chromium', () => {
  beforeEach(async () => {
    await openAt(1280, 800);
  });

  it('lies against the right edge, full height, with the settings and the diagnostics side by side', async () => {
    const panel = await box('.settings-panel');
    expect(panel.x + panel.width).toBeCloseTo(1280, 0);
    expect(panel.width).toBeCloseTo(980, 0);
    expect(panel.height).toBeCloseTo(800, 0);
    const settings = await box('.settings-content > .settings-form');
    const diagnostics = await box('.settings-content > .log-view');
    expect(diagnostics.x).toBeGreaterThan(settings.x + settings.width - 1);
    expect(Math.abs(diagnostics.y - settings.y)).toBeLessThan(2);
    // Forty log entries do not stretch the window: the column scrolls inside.
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);
    const logView = page.locator('.settings-content > .log-view');
    const scrolls = await logView.evaluate((element) => {
      const scroller = [element, element.parentElement!].find((node) => node.scrollHeight > node.clientHeight + 1);
      return scroller !== undefined && ['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY);
    });
    expect(scrolls).toBe(true);
  });

  it('on a narrow window takes the full width in one column', async () => {
    await openAt(880, 700);
    const panel = await box('.settings-panel');
    expect(panel.x).toBeCloseTo(0, 0);
    expect(panel.width).toBeCloseTo(880, 0);
    const settings = await box('.settings-content > .settings-form');
    const diagnostics = await box('.settings-content > .log-view');
    expect(diagnostics.y).toBeGreaterThanOrEqual(settings.y + settings.height - 1);
  });

  it('closes on a press on the backdrop, not on one inside the panel', async () => {
    await page.mouse.click(1280 - 200, 300);
    expect(await page.evaluate(() => window.deviceCentrePage?.closed)).toBe(0);
    await page.mouse.click(100, 300);
    await page.locator('.settings-panel').waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.deviceCentrePage?.closed)).toBe(1);
  });

  it('draws stored log messages and event errors as text', async () => {
    const logView = page.locator('.log-view');
    expect(await logView.locator('img, b').count()).toBe(0);
    expect(await logView.getByText('<img src=x onerror="window.hacked=1"><b>negrito</b>', { exact: true }).count()).toBe(1);
    expect(await page.evaluate(() => window.hacked)).toBeUndefined();
  });

  it('hides the typed TEF token', async () => {
    const token = page.getByLabel('Token local');
    await token.fill('segredo-local');
    expect(await token.evaluate((element: HTMLInputElement) => element.type)).toBe('password');
    await page.getByRole('button', { name: 'Salvar configurações' }).click();
    expect(await page.evaluate(() => window.deviceCentrePage?.saved.at(-1)?.tefToken)).toBe('segredo-local');
  });
});
