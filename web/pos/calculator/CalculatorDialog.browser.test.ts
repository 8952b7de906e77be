// @vitest-environment node
// The calculator and the prompt in chromium with real keys: the calculator is
// a native modal dialog, keys typed in it stay in it (the "," and "*" keys
// included), Escape closes it; the prompt's required field holds back an
// empty submit but lets spaces through as typed.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chromiumMissing, openBundledPage } from '../../test/browser/harness.mjs';

describe.skipIf(chromiumMissing() !== '')('the counter dialogs in chromium', () => {
  let opened: Awaited<ReturnType<typeof openBundledPage>>;
  let page: Page;

  beforeAll(async () => {
    opened = await openBundledPage(new URL('./browser/calculatorPage.tsx', import.meta.url), { body: '<div id="root"></div>' });
    page = opened.page;
  });
  afterAll(async () => {
    await opened?.close();
  });
  beforeEach(async () => {
    await page.reload();
    await page.waitForFunction(() => window.dialogProbe !== undefined);
  });

  const display = () => page.textContent('dialog.calculator-dialog output');
  const typeKeys = async (keys: string[]) => {
    for (const key of keys) await page.keyboard.press(key);
  };

  it('opens as a modal dialog and works from the keyboard, keeping the keys to itself', async () => {
    await page.evaluate(() => window.dialogProbe.openCalculator());
    await page.waitForSelector('dialog.calculator-dialog[open]');
    expect(await page.evaluate(() => document.querySelector('dialog.calculator-dialog')!.matches(':modal'))).toBe(true);
    await typeKeys(['1', ',', '5', '*', '4', 'Enter']);
    expect(await display()).toBe('6');
    await typeKeys(['-', '1', '0', 'Enter']);
    expect(await display()).toBe('-4');
    await typeKeys(['Backspace', 'Backspace']);
    expect(await display()).toBe('0');
    await typeKeys(['1', '/', '0', 'Enter']);
    expect(await page.textContent('dialog.calculator-dialog [role="alert"]')).toBe('Não é possível dividir por zero');
    expect(await page.evaluate(() => window.dialogProbe.windowKeys)).toEqual([]);
  });

  it('shows the decimal sign as a comma and closes on Escape', async () => {
    await page.evaluate(() => window.dialogProbe.openCalculator());
    await page.waitForSelector('dialog.calculator-dialog[open]');
    await typeKeys(['5', '0', '%']);
    expect(await display()).toBe('0,5');
    await page.keyboard.press('Escape');
    await page.waitForSelector('dialog.calculator-dialog', { state: 'detached' });
    expect(await page.evaluate(() => window.dialogProbe.closes)).toBe(1);
  });

  it('holds back an empty required prompt and gives spaces as typed', async () => {
    await page.evaluate(() => window.dialogProbe.openPrompt(true));
    await page.waitForSelector('.prompt-dialog input:focus');
    await page.keyboard.press('Enter');
    expect(await page.evaluate(() => window.dialogProbe.prompted)).toEqual([]);
    await page.keyboard.type('   ');
    await page.keyboard.press('Enter');
    expect(await page.evaluate(() => window.dialogProbe.prompted)).toEqual(['   ']);
  });

  it('gives an empty optional prompt, and null on "Cancelar"', async () => {
    await page.evaluate(() => window.dialogProbe.openPrompt(false));
    await page.waitForSelector('.prompt-dialog input:focus');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.dialogProbe.openPrompt(false));
    await page.getByRole('button', { name: 'Cancelar', exact: true }).click();
    expect(await page.evaluate(() => window.dialogProbe.prompted)).toEqual(['', null]);
  });
});
