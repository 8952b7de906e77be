// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The counter when the ERP answers with a malformed sale, against the fake ERP
// over HTTP: the cashier reads "A API retornou uma resposta inválida" on the
// error bar and the screen stays as it was, never drawn from the bad record.

import { act, cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { BUSINESS_UNIT_ID, OPERATOR, openCashSession } from '../test/fake-erp/seed.mjs';
import { testSale } from './history/testing/testSales';
import { renderWorkspace, type RenderedWorkspace } from './workspace/testing/workspaceHarness';

const device = { deviceId: 'd'.repeat(32), installationId: 'i'.repeat(32), createdAt: '2026-01-01 00:00:00' };
const COFFEE_BARCODE = '7890000000017';
const INVALID_ANSWER = 'A API retornou uma resposta inválida';

let erp: FakeErp;
let api: CentralApiClient;
let workspace: RenderedWorkspace;

const errorBar = () => document.querySelector('.pos-error > span')?.textContent ?? '';
const saleEyebrow = () => document.querySelector('.sale-summary .eyebrow')?.textContent;
const historyRow = (number: string) => screen.getByRole('article', { name: `Venda ${number}` });

async function show() {
  workspace = renderWorkspace(api);
  await waitFor(() => expect(screen.getByRole('navigation').textContent).toMatch(/Caixa aberto/));
}

// Each code in its own task, as the keyboard-wedge scanner delivers them.
const scan = (code: string) =>
  act(async () => {
    workspace.scanner.scan(code);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

beforeEach(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, device);
  await api.login(OPERATOR.email, OPERATOR.password);
  erp.state.cashSessions.push(openCashSession('cash-1'));
});
afterEach(async () => {
  cleanup();
  await erp.close();
});

describe('a sale whose number is not a text', () => {
  const listed = () => testSale({ businessUnitId: BUSINESS_UNIT_ID, id: 'sale-fin', number: '3001' });

  it.each([
    ['the refreshed list, given a number', '/pos/sales', () => [{ ...listed(), number: 3001 }], () => screen.getByRole('button', { name: 'Atualizar' })],
    ['the refreshed list, given an object', '/pos/sales', () => [{ ...listed(), number: { value: '3001' } }], () => screen.getByRole('button', { name: 'Atualizar' })],
    ['the summary, given an object', '/pos/sales/sale-fin', () => ({ ...listed(), number: { value: '3001' } }), () => within(historyRow('3001')).getByRole('button', { name: 'Resumo' })],
  ])('in the history (%s) is refused on the error bar, and the history stays', async (_name, path, malformed, button) => {
    erp.state.sales = [listed()];
    await show();
    await userEvent.click(screen.getByRole('button', { name: 'F6 · Histórico' }));
    // The history's own load ends before the cashier can press anything.
    await waitFor(() => expect(button().hasAttribute('disabled')).toBe(false));
    erp.script('GET', path, { body: malformed() });
    await userEvent.click(button());
    await waitFor(() => expect(errorBar()).toBe(INVALID_ANSWER));
    expect(erp.requestsTo('GET', path).length).toBeGreaterThan(0);
    expect(document.querySelector('.history-screen')).not.toBeNull();
    expect(historyRow('3001')).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('in the answer to an add is refused on the error bar, and the sale on the screen stays', async () => {
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(saleEyebrow()).toBe('Venda 1001'));
    const [sale] = erp.state.sales;
    erp.script('POST', `/pos/sales/${sale.id}/items`, () => ({ body: { ...sale, number: { value: '1001' } } }));
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(errorBar()).toBe(INVALID_ANSWER));
    expect(erp.requestsTo('POST', `/pos/sales/${sale.id}/items`)).toHaveLength(2);
    expect(saleEyebrow()).toBe('Venda 1001');
    expect(document.body.textContent).not.toContain('[object Object]');
  });
});
