// @vitest-environment node
// The payment and discount dialogs in a real engine (Debian's chromium through
// playwright-core): the discount dialog is a modal dialog element whose
// decimal field the engine's own constraints accept or hold back, Escape
// gives nothing, and the payment overlay covers the window with a cash row's
// message across the whole row.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { chromiumMissing, openBundledPage } from '../../test/browser/harness.mjs';

type Opened = Awaited<ReturnType<typeof openBundledPage>>;

describe.skipIf(chromiumMissing())('payment dialogs in chromium', () => {
  let opened: Opened;
  beforeAll(async () => {
    opened = await openBundledPage(new URL('./browser/paymentDialogsPage.tsx', import.meta.url), { body: '<div id="root"></div>' });
    await opened.page.getByRole('dialog', { name: 'R$ 18,90' }).waitFor();
  }, 120_000);
  afterAll(async () => {
    await opened?.close();
  });

  it('covers the window and spans a short cash row message across the row', async () => {
    const { page } = opened;
    const overlay = await page.locator('.payment-overlay').boundingBox();
    expect(overlay).toMatchObject({ x: 0, y: 0, width: 1280, height: 800 });
    await page.getByLabel('Valor recebido em dinheiro').fill('10');
    const row = await page.locator('.payment-row').boundingBox();
    const message = await page.locator('.payment-row-error').boundingBox();
    expect(message?.width).toBeGreaterThan((row?.width ?? 0) * 0.9);
    await expect.poll(() => page.locator('.payment-balance').innerText()).toMatch(/Falta receber\s+R\$\s8,90/);
    expect(opened.errors).toEqual([]);
  });

  it('the discount field accepts decimal steps, holds back more than the base, and Escape gives nothing', async () => {
    const { page } = opened;
    await page.evaluate(() => window.paymentProbe.openDiscount());
    const dialog = page.getByRole('dialog', { name: 'Aplicar desconto' });
    await dialog.waitFor();
    expect(await page.evaluate(() => (document.querySelector('dialog.discount-dialog') as HTMLDialogElement).open)).toBe(true);
    await page.getByLabel('Tipo de desconto').selectOption('MANUAL_AMOUNT');
    const value = page.getByLabel('Desconto em reais');
    await expect.poll(() => value.evaluate((node) => node === document.activeElement || document.activeElement?.tagName)).toBeTruthy();
    await value.fill('18.91');
    expect(await page.getByRole('button', { name: 'Continuar' }).isDisabled()).toBe(true);
    expect(await page.locator('.discount-dialog .error').innerText()).toBe('O desconto não pode ultrapassar o valor da venda.');
    await value.fill('2.35');
    expect(await value.evaluate((node) => (node as HTMLInputElement).checkValidity())).toBe(true);
    await page.getByRole('button', { name: 'Continuar' }).click();
    await expect.poll(() => page.evaluate(() => window.paymentProbe.discounts)).toEqual([{ type: 'MANUAL_AMOUNT', value: 2.35 }]);

    await page.evaluate(() => window.paymentProbe.openDiscount());
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.evaluate(() => window.paymentProbe.discounts.length)).toBe(2);
    expect(await page.evaluate(() => window.paymentProbe.discounts[1])).toBeNull();
    expect(opened.errors).toEqual([]);
  });
});
