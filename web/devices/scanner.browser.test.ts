// @vitest-environment node
// The keyboard-wedge scanner in chromium with real key presses. Each key is
// sent through the browser's input protocol with the moment it was pressed,
// as a keyboard device stamps it: keys 10 ms apart unless a case pauses, so
// the cases mean the same on an idle and on a loaded machine.
import type { CDPSession, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chromiumMissing, openBundledPage } from '../test/browser/harness.mjs';

const BODY = `<form>
  <input id="text" type="text">
  <input id="number" type="number">
  <input id="secret" type="password">
  <button type="submit">OK</button>
</form>`;

// The input protocol's modifier bits.
const MODIFIER_BITS: Record<string, number> = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };
// Keys that are not a character of their own, with the virtual key code the
// browser acts on (Enter submits, Tab moves the focus).
const NAMED_KEYS: Record<string, { key: string; code: string; keyCode: number; text?: string }> = {
  Enter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' },
  Tab: { key: 'Tab', code: 'Tab', keyCode: 9 },
  Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
};

function keyEvent(press: string) {
  const parts = press.split('+');
  const name = parts.pop()!;
  const modifiers = parts.reduce((bits, part) => bits | (MODIFIER_BITS[part] ?? 0), 0);
  const named = NAMED_KEYS[name];
  const upper = name.toUpperCase();
  const base = named ?? {
    key: name,
    code: /[0-9]/.test(name) ? `Digit${name}` : `Key${upper}`,
    keyCode: upper.charCodeAt(0),
    text: name,
  };
  // A character typed with Ctrl, Alt or Meta held inserts nothing.
  const text = modifiers & ~MODIFIER_BITS.Shift ? undefined : base.text;
  return { key: base.key, code: base.code, windowsVirtualKeyCode: base.keyCode, modifiers, text };
}

describe.skipIf(chromiumMissing() !== '')('KeyboardWedgeScanner in chromium', () => {
  let opened: Awaited<ReturnType<typeof openBundledPage>>;
  let page: Page;
  let input: CDPSession;
  // When the next key is pressed, in seconds as the input protocol counts.
  let pressedAt = 0;

  beforeAll(async () => {
    opened = await openBundledPage(new URL('./browser/scannerPage.ts', import.meta.url), { body: BODY });
    page = opened.page;
    input = await page.context().newCDPSession(page);
  });
  afterAll(async () => {
    await opened?.close();
  });

  beforeEach(async () => {
    // A fresh page state for each case: the same scanner, reloaded page.
    await page.reload();
    await page.waitForFunction(() => window.scannerProbe !== undefined);
    pressedAt = Date.now() / 1000;
  });

  const probe = () =>
    page.evaluate(() => {
      const { codes, windowKeys, fieldKeys, submits } = window.scannerProbe;
      return { codes, windowKeys, fieldKeys, submits };
    });
  const value = (css: string) => page.inputValue(css);
  /** Moves the keyboard's clock on, as a person pausing between two keys. */
  const pause = (ms: number) => {
    pressedAt += ms / 1000;
  };
  const pressAll = async (keys: string[]) => {
    for (const key of keys) {
      pause(10);
      const event = keyEvent(key);
      await input.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event, timestamp: pressedAt });
      await input.send('Input.dispatchKeyEvent', { ...event, type: 'keyUp', text: undefined, timestamp: pressedAt + 0.002 });
    }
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
    pause(150);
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

  it('a page busy between the keys of a scan still gets the code', async () => {
    // Each key holds the page for 150 ms, longer than the scanner's gap: the
    // keys reach the scanner late, but they were pressed 10 ms apart.
    await page.evaluate(() =>
      window.addEventListener('keydown', () => {
        const start = performance.now();
        while (performance.now() - start < 150) {
          // busy, as a page drawing a large list
        }
      }),
    );
    await page.focus('#text');
    await pressAll(['7', '8', '9', '1', 'Enter']);
    expect((await probe()).codes).toEqual([['7891']]);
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
