// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The cashier's road through the counter screen against the fake ERP over
// HTTP: open the cash, scan, pay with change, give a discount, reopen the
// payment, and the cash side offline.

import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import type { SnapshotHeader, SyncSnapshot } from '../../native/snapshotRecords';
import { localStore } from '../../native/localStore';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, snapshotOf } from '../../test/fake-erp/seed.mjs';
import { renderWorkspace, type RenderedWorkspace } from '../workspace/testing/workspaceHarness';
import { DEVICE, snapshotHeaderOf } from './testing/finalizeFixture';

const COFFEE_BARCODE = '7890000000017';
let erp: FakeErp;
let api: CentralApiClient;
let workspace: RenderedWorkspace;

beforeEach(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, DEVICE);
  await api.login(OPERATOR.email, OPERATOR.password);
});
afterEach(async () => {
  cleanup();
  await erp.close();
  window.localStorage.clear();
});

const scan = (code: string) =>
  act(async () => {
    workspace.scanner.scan(code);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
const nav = () => screen.getByRole('navigation').textContent ?? '';
const errorBar = () => document.querySelector('.pos-error > span')?.textContent ?? '';

async function openCashOnline(user: ReturnType<typeof userEvent.setup>) {
  await user.keyboard('{F4}');
  await screen.findByRole('option', { name: 'Depósito principal' });
  await user.selectOptions(screen.getByLabelText('Depósito'), 'warehouse-1');
  await user.click(screen.getByRole('button', { name: 'Confirmar abertura' }));
  await waitFor(() => expect(nav()).toContain('Caixa aberto · Ana Operadora'));
  await user.keyboard('{F3}');
}

describe('paying at the counter', () => {
  it('opens the cash, sells a coffee for 20 in cash and shows the change; the sale goes to the history', async () => {
    const user = userEvent.setup();
    workspace = renderWorkspace(api);
    await waitFor(() => expect(nav()).toContain('Caixa fechado'));
    await openCashOnline(user);
    expect(erp.requestsTo('POST', '/pos/cash-sessions/open')[0].json).toMatchObject({ warehouseId: 'warehouse-1', openingAmount: 0 });

    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(document.querySelectorAll('.cart-table tbody tr')).toHaveLength(1));
    await user.keyboard('{F10}');
    const dialog = await screen.findByRole('dialog', { name: /18,90/ });
    expect(dialog).toBeTruthy();
    await user.type(screen.getByLabelText('Valor recebido em dinheiro'), '20');
    expect(document.querySelector('.payment-balance')?.textContent).toMatch(/Troco em dinheiro\s*R\$\s1,10/);
    await user.click(screen.getByRole('button', { name: 'Confirmar pagamento e imprimir' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(workspace.notice()).toMatch(/^Venda 1001 finalizada\. Troco R\$\s1,10\.$/));
    const [finalize] = erp.requestsTo('POST', '/pos/sales/' + erp.state.sales[0].id + '/finalize');
    expect(finalize.json).toMatchObject({ payments: [{ method: 'CASH', amount: 18.9, tenderedAmount: 20 }], issueFiscal: false });
    await waitFor(() => expect(document.querySelector('.sale-main')?.textContent).toContain('Venda vazia'));
  });

  it('refuses cash handed short and keeps the dialog open with its rows', async () => {
    const user = userEvent.setup();
    workspace = renderWorkspace(api);
    await waitFor(() => expect(nav()).toContain('Caixa fechado'));
    await openCashOnline(user);
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(document.querySelectorAll('.cart-table tbody tr')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: /Finalizar/ }));
    await user.type(await screen.findByLabelText('Valor recebido em dinheiro'), '10');
    await user.click(screen.getByRole('button', { name: 'Confirmar pagamento e imprimir' }));
    await waitFor(() => expect(errorBar()).toBe('Valor recebido em dinheiro menor que o valor do pagamento.'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(erp.requestsTo('POST', `/pos/sales/${erp.state.sales[0].id}/finalize`)).toHaveLength(0);
    // Closed and reopened without a card authorised: a fresh cash row for the total.
    await user.click(screen.getByRole('button', { name: 'Fechar pagamento' }));
    await user.keyboard('{F10}');
    expect((await screen.findByLabelText<HTMLInputElement>('Valor recebido em dinheiro')).value).toBe('');
  });

  it('gives a discount through its dialog, the reason and the manager PIN', async () => {
    const user = userEvent.setup();
    workspace = renderWorkspace(api);
    await waitFor(() => expect(nav()).toContain('Caixa fechado'));
    await openCashOnline(user);
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(document.querySelectorAll('.cart-table tbody tr')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Desconto' }));
    const value = await screen.findByLabelText('Percentual de desconto');
    await user.type(value, '10');
    expect(document.querySelector('.discount-preview')?.textContent?.replace(/\s/g, '')).toBe(
      'BaseapóspromoçõesR$18,90Desconto−R$1,89TotalcomdescontoR$17,01',
    );
    expect(screen.getByRole('button', { name: 'Continuar' }).hasAttribute('disabled')).toBe(false);
    // happy-dom's constraint check refuses decimal steps; the form is submitted directly.
    fireEvent.submit((value as HTMLInputElement).form as HTMLFormElement);
    await user.type(await screen.findByLabelText('Motivo'), 'Cliente fiel');
    await user.click(screen.getByRole('button', { name: 'Confirmar' }));
    await user.type(await screen.findByLabelText('PIN administrativo de 8 dígitos'), '12345678');
    await user.click(screen.getByRole('button', { name: 'Confirmar' }));
    await waitFor(() => expect(document.querySelector('.total-amount')?.textContent).toMatch(/17,01/));
    expect(erp.requestsTo('POST', `/pos/sales/${erp.state.sales[0].id}/discounts`)[0].json).toMatchObject({ type: 'MANUAL_PERCENTAGE', value: 10 });
  });
});

describe('the cash side offline', () => {
  function snapshot(): SnapshotHeader {
    return snapshotHeaderOf(snapshotOf(erp.state, 'terminal-1') as unknown as SyncSnapshot);
  }

  it('opens the cash offline with 0.00 and records a supply, both in the outbox', async () => {
    const user = userEvent.setup();
    workspace = renderWorkspace(api, { online: false, snapshot: snapshot() });
    await waitFor(() => expect(nav()).toContain('Caixa fechado'));
    await user.keyboard('{F4}');
    await user.selectOptions(await screen.findByLabelText('Depósito'), 'warehouse-1');
    await user.click(screen.getByRole('button', { name: 'Confirmar abertura' }));
    await waitFor(() => expect(nav()).toContain('Caixa aberto · Operador offline'));
    expect(screen.getByRole('heading', { name: 'Caixa offline' })).toBeTruthy();
    await waitFor(() => expect(workspace.notice()).toBe('Caixa offline aberto em Depósito principal.'));

    await user.click(screen.getByRole('button', { name: 'Suprimento' }));
    const amount = await screen.findByLabelText<HTMLInputElement>('Valor');
    await user.type(amount, '25');
    // happy-dom's constraint check refuses this number field's value; the form is submitted directly.
    fireEvent.submit(amount.form as HTMLFormElement);
    await screen.findByText('Justificativa da movimentação');
    await user.click(screen.getByRole('button', { name: 'Cancelar' }));
    await waitFor(() => expect(errorBar() + workspace.notice()).toBe('Suprimento registrado offline.'));
    const events = await localStore.getDueSyncEvents();
    expect(events.map((event) => event.eventType)).toEqual(['CASH_OPENED', 'CASH_SUPPLY_RECORDED']);
    expect(events[1].payload).toEqual({ cashSessionId: events[0].aggregateId, amount: 25 });

    await user.click(screen.getByRole('button', { name: 'Conferir e fechar' }));
    expect(errorBar()).toBe('Fechamento de caixa exige conexão nesta versão.');
  });
});
