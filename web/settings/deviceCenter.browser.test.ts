// @vitest-environment node
// The device centre in a real engine (Debian's chromium through
// playwright-core) with the application's style sheet: the panel against the
// right edge in two scrolling columns, one column on a narrow window, closing
// only on a press on the backdrop itself, and stored texts drawn as text.

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openBundledPage } from '../test/browser/harness.mjs';

let opened: Awaited<ReturnType<typeof openBundledPage>>;
let page: Page;

beforeAll(async () => {
  opened = await openBundledPage(new URL('./browser/deviceCenterPage.tsx', import.meta.url), { body: '<div id="root"></div>', load: false });
  page = opened.page;
}, 120_000);

afterAll(async () => {
  await opened?.close();
});

async function openAt(width: number, height: number) {
  await page.setViewportSize({ width, height });
  await page.goto(opened.url);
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
    expect(await page.evaluate(() => window.deviceCenterPage?.closed)).toBe(0);
    await page.mouse.click(100, 300);
    await page.locator('.settings-panel').waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.deviceCenterPage?.closed)).toBe(1);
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
    expect(await page.evaluate(() => window.deviceCenterPage?.saved.at(-1)?.tefToken)).toBe('segredo-local');
  });
});
