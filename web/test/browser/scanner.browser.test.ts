// @vitest-environment node
// The keyboard-wedge scanner in chromium with real key presses. The page's
// clock is Playwright's: paused, so keys pressed one after another are 0 ms
// apart, and moved on explicitly where a case needs a pause.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chromiumMissing, openBundledPage } from './harness.mjs';

const BODY = `<form>
  <input id="text" type="text">
  <input id="number" type="number">
  <input id="secret" type="password">
  <button type="submit">OK</button>
</form>`;

describe.skipIf(chromiumMissing() !== '')('KeyboardWedgeScanner in chromium', () => {
  let opened: Awaited<ReturnType<typeof openBundledPage>>;
  let page: Page;

  beforeAll(async () => {
    opened = await openBundledPage(new URL('./entries/scannerPage.ts', import.meta.url), {
      body: BODY,
      beforeLoad: async (blank) => {
        // A fixed start, so the pause never lies in the past of the machine's clock.
        await blank.clock.install({ time: new Date('2026-01-01T08:00:00Z') });
        await blank.clock.pauseAt(new Date('2026-01-01T08:00:01Z'));
      },
    });
    page = opened.page;
  });
  afterAll(async () => {
    await opened?.close();
  });

  beforeEach(async () => {
    // A fresh page state for each case: the same scanner, reloaded page.
    await page.reload();
    await page.waitForFunction(() => window.scannerProbe !== undefined);
    await page.clock.runFor(1000);
  });

  const probe = () =>
    page.evaluate(() => {
      const { codes, windowKeys, fieldKeys, submits } = window.scannerProbe;
      return { codes, windowKeys, fieldKeys, submits };
    });
  const value = (css: string) => page.inputValue(css);
  const pressAll = async (keys: string[]) => {
    for (const key of keys) await page.keyboard.press(key);
  };

  it('7, 8, 9, 1 and Enter within the gap: the code is emitted and the Enter swallowed', async () => {
    await page.focus('#text');
    await pressAll(['7', '8', '9', '1', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([['7891']]);
    expect(seen.submits).toBe(0);
    expect(seen.windowKeys).toEqual(['7', '8', '9', '1']);
    expect(seen.fieldKeys).toEqual(['7', '8', '9', '1']);
    // The characters of the scan still reach the field.
    expect(await value('#text')).toBe('7891');
  });

  it('a 150 ms pause before the last digit: nothing is emitted and the Enter submits', async () => {
    await page.focus('#text');
    await pressAll(['7', '8', '9']);
    await page.clock.runFor(150);
    await pressAll(['1', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([[]]);
    expect(seen.submits).toBe(1);
    expect(seen.windowKeys.at(-1)).toBe('Enter');
  });

  it('four spaces and Enter: nothing is emitted and the Enter is not swallowed', async () => {
    await page.focus('#text');
    await pressAll(['Space', 'Space', 'Space', 'Space', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([[]]);
    expect(seen.submits).toBe(1);
  });

  it('a, b, c, a space and Enter: the 3-character code abc', async () => {
    await page.focus('#text');
    await pressAll(['a', 'b', 'c', 'Space', 'Enter']);
    expect((await probe()).codes).toEqual([['abc']]);
    expect(await value('#text')).toBe('abc ');
  });

  it('letters with Ctrl, Alt or Meta held are not buffered', async () => {
    await page.focus('#text');
    await pressAll(['7', 'Control+x', 'Alt+y', 'Meta+z', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([[]]);
    expect(seen.submits).toBe(1);
  });

  it('Tab ends a code as Enter does, and focus stays where it was', async () => {
    await page.focus('#text');
    await pressAll(['7', '8', '9', '1', 'Tab']);
    expect((await probe()).codes).toEqual([['7891']]);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('text');
  });

  it('Tab after an ordinary key moves the focus', async () => {
    await page.focus('#text');
    await pressAll(['7', 'Tab']);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('number');
  });

  it('in a number field the digits still arrive and the code is emitted', async () => {
    await page.focus('#number');
    await pressAll(['7', '8', '9', '1', 'Enter']);
    expect((await probe()).codes).toEqual([['7891']]);
    expect(await value('#number')).toBe('7891');
  });

  it('a password field: nothing buffered, nothing emitted, the Enter reaches the form', async () => {
    await page.focus('#secret');
    await pressAll(['s', '3', 'c', 'r', '3', 't', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([[]]);
    expect(seen.submits).toBe(1);
    expect(await value('#secret')).toBe('s3cr3t');
  });

  it('digits typed before a password field are dropped with the buffer', async () => {
    await page.focus('#text');
    await pressAll(['7', '8']);
    await page.focus('#secret');
    await pressAll(['9']);
    await page.focus('#text');
    await pressAll(['1', '2', 'Enter']);
    expect((await probe()).codes).toEqual([[]]);
  });

  it('a replaced set leaves no old handler: only the new scanner emits', async () => {
    await page.evaluate(() => window.scannerProbe.replaceSet());
    await page.focus('#text');
    await pressAll(['7', '8', '9', '1', 'Enter']);
    const seen = await probe();
    expect(seen.codes).toEqual([[], ['7891']]);
    expect(seen.submits).toBe(0);
    expect(opened.errors).toEqual([]);
  });
});
