// @vitest-environment node
// The sale summary and the return form in a real engine (Debian's chromium
// through playwright-core): the summary is a modal dialog element that takes
// the page's pointer and keys, Escape hands back to the list, and the return
// form's own step and range checks hold a bad quantity back.

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openBundledPage } from '../../test/browser/harness.mjs';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { BUSINESS_UNIT_ID, OPERATOR } from '../../test/fake-erp/seed.mjs';
import { testItem, testSale } from './testing/testSales';

let erp: FakeErp;
let opened: Awaited<ReturnType<typeof openBundledPage>>;
let page: Page;

beforeAll(async () => {
  erp = await startFakeErp();
  opened = await openBundledPage(new URL('./browser/historyPage.tsx', import.meta.url), { body: '<div id="root"></div>', load: false });
  page = opened.page;
}, 120_000);

afterAll(async () => {
  await opened?.close();
  await erp?.close();
});

beforeEach(async () => {
  erp.state.sales = [
    testSale({
      businessUnitId: BUSINESS_UNIT_ID,
      id: 'sale-fin',
      number: '2001',
      customer: { id: 'customer-1', name: 'Bruno Cliente' },
      items: [testItem({ id: 'item-1', name: 'Café torrado 500 g', quantity: '3', unitPrice: '10.00', finalTotal: '30.00' })],
      total: '30.00',
    }),
  ];
  const query = new URLSearchParams({ erp: erp.baseUrl, email: OPERATOR.email, password: OPERATOR.password, unit: BUSINESS_UNIT_ID });
  await page.goto(`${opened.url}?${query}`);
  await page.getByRole('article', { name: 'Venda 2001' }).waitFor();
});

describe('in chromium', () => {
  it('the summary is modal: it takes focus and pointer, and Escape closes it', async () => {
    await page.getByRole('button', { name: 'Resumo' }).click();
    const dialog = page.locator('dialog.sale-detail-dialog');
    await dialog.waitFor();
    expect(await dialog.evaluate((element) => element.matches(':modal'))).toBe(true);
    expect(await dialog.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    // The refresh button behind the dialog no longer receives the pointer.
    const hit = await page.getByRole('button', { name: 'Atualizar', includeHidden: true }).evaluate((element) => {
      const box = element.getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return top === element || element.contains(top);
    });
    expect(hit).toBe(false);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.getByRole('article', { name: 'Venda 2001' }).isVisible()).toBe(true);
  });

  it('the return form holds back a quantity off the step or above what is left', async () => {
    await page.getByRole('button', { name: 'Trocar/devolver' }).click();
    const form = page.getByRole('dialog', { name: 'Trocar ou devolver' });
    await form.waitFor();
    const quantity = form.getByRole('spinbutton', { name: 'Devolver Café torrado 500 g' });
    await form.getByRole('textbox', { name: 'Motivo' }).fill('embalagem aberta');
    for (const typed of ['1.0000001', '3.5']) {
      await quantity.fill(typed);
      await form.getByRole('button', { name: 'Confirmar operação' }).click();
      expect(await quantity.evaluate((element: HTMLInputElement) => element.validity.valid)).toBe(false);
    }
    expect(erp.requestsTo('POST', '/pos/sales/sale-fin/returns')).toHaveLength(0);
    await quantity.fill('2.000001');
    await form.getByRole('button', { name: 'Confirmar operação' }).click();
    await page.getByText('Devolução concluída e crédito disponibilizado ao cliente.').waitFor();
    expect((erp.requestsTo('POST', '/pos/sales/sale-fin/returns')[0]?.json as { items: unknown }).items).toEqual([
      { saleItemId: 'item-1', quantity: 2.000001 },
    ]);
  });
});
