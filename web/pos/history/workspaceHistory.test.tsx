// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The history inside the counter screen, against the fake ERP: the view's
// button reloads the list, the summary comes from the ERP and holds the
// screen's keys while open, and open sales are taken back into the sale view.

import { cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { BUSINESS_UNIT_ID, OPERATOR } from '../../test/fake-erp/seed.mjs';
import { renderWorkspace } from '../workspace/testing/workspaceHarness';
import './decimalStepCheck';
import { testItem, testSale } from './testing/testSales';

const device = { deviceId: 'e'.repeat(32), installationId: 'f'.repeat(32), createdAt: '2026-01-01 00:00:00' };

let erp: FakeErp;
let api: CentralApiClient;

beforeAll(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, device);
  await api.login(OPERATOR.email, OPERATOR.password);
});
afterAll(async () => {
  await erp.close();
});
beforeEach(() => {
  const unit = { businessUnitId: BUSINESS_UNIT_ID };
  const item = (id: string) => testItem({ id, name: 'Café torrado 500 g', quantity: '1', unitPrice: '18.90', finalTotal: '18.90' });
  erp.state.sales = [
    testSale({ ...unit, id: 'sale-fin', number: '3001', items: [item('i1')], total: '18.90' }),
    testSale({ ...unit, id: 'sale-draft', number: '3002', status: 'DRAFT', items: [item('i2')] }),
    testSale({ ...unit, id: 'sale-susp', number: '3003', status: 'SUSPENDED', items: [item('i3')] }),
  ];
});
afterEach(cleanup);

async function openHistory() {
  const user = userEvent.setup();
  renderWorkspace(api);
  await user.click(await screen.findByRole('button', { name: 'F6 · Histórico' }));
  await screen.findByRole('article', { name: 'Venda 3001' });
  return user;
}
const row = (number: string) => screen.getByRole('article', { name: `Venda ${number}` });
const saleEyebrow = () => document.querySelector('.sale-summary .eyebrow')?.textContent;

describe('the history view of the counter screen', () => {
  it('the summary comes from the ERP, and the screen\'s keys wait while it is open', async () => {
    const user = await openHistory();
    await user.click(within(row('3001')).getByRole('button', { name: 'Resumo' }));
    const dialog = await screen.findByRole('dialog', { name: '3001' });
    expect(erp.requestsTo('GET', '/pos/sales/sale-fin')).toHaveLength(1);
    await user.keyboard('{F3}');
    expect(document.querySelector('.history-screen')).not.toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'Fechar resumo' }));
    await user.keyboard('{F3}');
    await waitFor(() => expect(document.querySelector('.history-screen')).toBeNull());
  });

  it('"Continuar venda" resumes a draft into the sale view', async () => {
    const user = await openHistory();
    await user.click(within(row('3002')).getByRole('button', { name: 'Continuar venda' }));
    await waitFor(() => expect(saleEyebrow()).toBe('Venda 3002'));
    expect(erp.requestsTo('POST', '/pos/sales/sale-draft/recover')).toHaveLength(0);
  });

  it('"Continuar venda" recovers a suspended sale at the ERP and sells it on', async () => {
    const user = await openHistory();
    await user.click(within(row('3003')).getByRole('button', { name: 'Continuar venda' }));
    await waitFor(() => expect(saleEyebrow()).toBe('Venda 3003'));
    expect(erp.requestsTo('POST', '/pos/sales/sale-susp/recover')).toHaveLength(1);
  });

  it('a return reloads the workspace, so the list shows what the ERP now holds', async () => {
    erp.state.sales[0]!.customer = { id: 'customer-1', name: 'Bruno Cliente' };
    const user = await openHistory();
    await user.click(within(row('3001')).getByRole('button', { name: 'Trocar/devolver' }));
    const dialog = await screen.findByRole('dialog', { name: 'Trocar ou devolver' });
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), 'produto vencido');
    const loads = erp.requestsTo('GET', '/pos/sales').length;
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));
    await screen.findByText('Devolução concluída e crédito disponibilizado ao cliente.');
    await waitFor(() => expect(erp.requestsTo('GET', '/pos/sales').length).toBe(loads + 1));
    expect(screen.queryByRole('dialog', { name: 'Trocar ou devolver' })).toBeNull();
  });
});
