// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The counter as the cashier meets it, against the fake ERP over HTTP: scans
// through the simulated scanner and the shell's barcode event, typed
// searches, prices, quantities, suspension and cancellation, the offline
// branches and the frame around them.

import { act, cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import type { SnapshotHeader, SyncSnapshot } from '../native/snapshotRecords';
import { heldSnapshot } from './offline/testing/catalogueFixture';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR, snapshotOf } from '../test/fake-erp/seed.mjs';
import { renderWorkspace, type RenderedWorkspace } from './workspace/testing/workspaceHarness';

const device = { deviceId: 'd'.repeat(32), installationId: 'i'.repeat(32), createdAt: '2026-01-01 00:00:00' };
const COFFEE_BARCODE = '7890000000017';

let erp: FakeErp;
let api: CentralApiClient;
let workspace: RenderedWorkspace | undefined;

function openCashSession() {
  erp.state.cashSessions.push({
    id: 'cash-1',
    terminalId: 'terminal-1',
    businessUnitId: 'unit-1',
    status: 'OPEN',
    openingAmount: '100.00',
    openedAt: '2026-03-01T09:00:00.000Z',
    operator: { id: 'user-1', name: 'Ana Operadora' },
    cashRegister: { id: 'register-1', name: 'Caixa 1', defaultWarehouseId: 'warehouse-1' },
    movements: [],
  });
}

/** The fake ERP's snapshot of the terminal as the shell holds it: the header, its catalogue loaded. */
function snapshot(): Promise<SnapshotHeader> {
  return heldSnapshot(snapshotOf(erp.state, 'terminal-1') as unknown as SyncSnapshot);
}

async function show(options: Parameters<typeof renderWorkspace>[1] = {}) {
  workspace = renderWorkspace(api, options);
  if (options.online ?? true) await waitFor(() => expect(erp.requestsTo('GET', '/pos/sales')).toHaveLength(1));
  await waitFor(() => expect(screen.getByRole('navigation').textContent).toMatch(/Caixa (aberto|fechado)/));
  return workspace;
}

// Each code in its own task, as the keyboard-wedge scanner delivers them.
const scan = (code: string) =>
  act(async () => {
    workspace!.scanner.scan(code);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
const cartRows = () => within(document.querySelector('.cart-table tbody') as HTMLElement).queryAllByRole('row');
const errorBar = () => document.querySelector('.pos-error > span')?.textContent ?? '';
const total = () => document.querySelector('.total-amount')?.textContent?.replace(/\s/g, ' ');

beforeEach(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, device);
  await api.login(OPERATOR.email, OPERATOR.password);
});
afterEach(async () => {
  cleanup();
  workspace = undefined;
  await erp.close();
});

describe('the frame', () => {
  it('loads the context and shows the open cash session, the empty cart and the diagnostics', async () => {
    openCashSession();
    await show();
    expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy();
    expect(screen.getByText('Venda vazia')).toBeTruthy();
    expect(screen.getByText('0 sincronizações pendentes')).toBeTruthy();
    expect(screen.getByText('Atualização 0.1.30')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Finalizar/ }).hasAttribute('disabled')).toBe(true);
    expect(document.activeElement?.id).toBe('pos-search');
  });

  it('leaves every list as it was when one context request fails, and shows its message', async () => {
    openCashSession();
    await show();
    erp.script('GET', '/pos/sellers/unit-1', { status: 503, body: { message: 'Vendedores indisponíveis' } });
    await userEvent.click(screen.getByRole('button', { name: 'F6 · Histórico' }));
    await waitFor(() => expect(errorBar()).toContain('Vendedores indisponíveis'));
    await userEvent.click(screen.getByRole('button', { name: 'F3 · Venda' }));
    expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy();
    expect(within(screen.getByLabelText('Vendedor')).getAllByRole('option')).toHaveLength(2);
  });

  it('opens offline without a snapshot on the sale view with the catalogue error, and finds nothing', async () => {
    await show({ online: false });
    await waitFor(() => expect(errorBar()).toContain('Este terminal ainda não possui um catálogo local sincronizado.'));
    await userEvent.type(screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto'), 'café{Enter}');
    expect(document.querySelector('.product-results')).toBeNull();
  });

  it('switches views with F3, F4 and F6, keeping the sale, and reloads on F6', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.keyboard('{F4}');
    expect(document.querySelector('.cash-screen')).toBeTruthy();
    await userEvent.keyboard('{F6}');
    expect(document.querySelector('.history-screen')).toBeTruthy();
    await waitFor(() => expect(erp.requestsTo('GET', '/pos/sales')).toHaveLength(2));
    await userEvent.keyboard('{F3}');
    expect(cartRows()).toHaveLength(1);
  });

  it('holds the screen keys back while a prompt is open', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    await userEvent.keyboard('{F4}');
    expect(document.querySelector('.sale-layout')).toBeTruthy();
    await userEvent.click(within(screen.getByRole('dialog', { name: 'Suspender venda' })).getByRole('button', { name: 'Cancelar' }));
    await userEvent.keyboard('{F4}');
    expect(document.querySelector('.cash-screen')).toBeTruthy();
  });

  it('keeps the held cash session when the connection drops, and takes the ERP\'s again when it returns', async () => {
    openCashSession();
    const stored = { ...(await snapshot()), currentCash: null };
    await show({ snapshot: stored });
    workspace!.setOnline(false);
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Modo offline'));
    expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy();
    erp.state.cashSessions[0].status = 'CLOSED';
    workspace!.setOnline(true);
    await waitFor(() => expect(screen.getByText('Caixa fechado')).toBeTruthy());
  });

  it('opens the payment dialog on F10, but not while a prompt is open', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    await userEvent.keyboard('{F10}');
    expect(document.querySelector('.payment-dialog')).toBeNull();
    await userEvent.click(within(screen.getByRole('dialog', { name: 'Suspender venda' })).getByRole('button', { name: 'Cancelar' }));
    await userEvent.keyboard('{F10}');
    await waitFor(() => expect(document.querySelector('.payment-dialog')).toBeTruthy());
  });

  it('opens the calculator from the bar; keys typed there stay in it, Escape closes it', async () => {
    await show();
    await userEvent.click(screen.getByRole('button', { name: 'Calculadora' }));
    const dialog = screen.getByRole('dialog', { name: 'Calculadora' });
    await userEvent.click(within(dialog).getByRole('button', { name: '7' }));
    await userEvent.click(within(dialog).getByRole('button', { name: '+' }));
    expect(dialog.textContent).toContain('7 +');
    await userEvent.click(within(dialog).getByRole('button', { name: '3' }));
    await userEvent.click(within(dialog).getByRole('button', { name: '=' }));
    expect(dialog.querySelector('output')?.textContent).toBe('10');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Calculadora' })).toBeNull());
  });
});

describe('building a sale online', () => {
  it('adds a scanned product: creates the sale, then the line, and names it', async () => {
    openCashSession();
    await show();
    await scan(` ${COFFEE_BARCODE} `);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const [created] = erp.requestsTo('POST', '/pos/sales');
    expect(created.json).toMatchObject({ terminalId: 'terminal-1', cashSessionId: 'cash-1', salesChannelId: 'channel-pos' });
    expect(erp.requestsTo('POST', `/pos/sales/${(created.json as { id: string }).id}/items`)[0].json).toEqual({
      productId: 'product-1',
      unitId: 'unit-un',
      quantity: 1,
    });
    expect(total()).toBe('R$ 18,90');
    expect(screen.getByText(/^Venda 100\d$/)).toBeTruthy();
  });

  it('sends a name search as typed and lists the hits without adding', async () => {
    openCashSession();
    await show();
    const search = screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto');
    await userEvent.type(search, '  café torrado {Enter}');
    // The list's rows are read after it shows: the row's text is what the cashier waits for.
    await waitFor(() => expect(document.querySelector('.product-results small')?.textContent?.replace(/\s/g, ' ')).toBe('CAF500 · R$ 18,90'));
    expect(erp.requestsTo('GET', '/pos/products/search')[0].query.get('query')).toBe('café torrado');
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
    expect((search as HTMLInputElement).value).toBe('  café torrado ');
  });

  it('adds every code scanned while an earlier add is still on its way, in order', async () => {
    openCashSession();
    erp.script('POST', '/pos/sales', { delayMs: 300, passThrough: true });
    await show();
    await scan(COFFEE_BARCODE);
    await scan('caf500');
    await waitFor(() => expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(1));
    await scan(COFFEE_BARCODE);
    await waitFor(() => {
      const [sale] = erp.state.sales;
      expect(sale?.items).toHaveLength(3);
    });
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(1);
    await waitFor(() => expect(cartRows()).toHaveLength(3));
    expect(errorBar()).toBe('');
  });

  it('names a scanned code on the error bar when an open prompt holds it back', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    await scan('CAF500');
    await waitFor(() => expect(errorBar()).toContain('Código CAF500 não foi incluído'));
    expect(erp.state.sales[0].items).toHaveLength(1);
  });

  it('asks the unit price of a product sold at the counter price and sends it', async () => {
    openCashSession();
    await show();
    await userEvent.type(screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto'), 'PQ001{Enter}');
    const dialog = await screen.findByRole('dialog', { name: 'PQ001 · Pão de queijo' });
    await userEvent.type(within(dialog).getByLabelText('Valor unitário (R$)'), '12,50{Enter}');
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const [sale] = erp.state.sales;
    expect(erp.requestsTo('POST', `/pos/sales/${sale.id}/items`)[0].json).toMatchObject({ manualUnitPrice: 12.5 });
    expect(cartRows()[0].textContent).toContain('PQ001 · Preço informado');
  });

  it.each([
    ['1.234,56', 'Informe o valor unitário em reais, como 12,50, sem separador de milhar.'],
    ['0', 'O preço unitário deve ser maior que zero e menor que R$ 1 bilhão.'],
  ])('refuses the typed price %j without creating a sale', async (price, message) => {
    openCashSession();
    await show();
    await userEvent.type(screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto'), 'PQ001{Enter}');
    const dialog = await screen.findByRole('dialog');
    await userEvent.type(within(dialog).getByLabelText('Valor unitário (R$)'), `${price}{Enter}`);
    await waitFor(() => expect(errorBar()).toBe(message));
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('creates no sale when the price prompt is cancelled, and empties the list silently on a search without hits', async () => {
    openCashSession();
    await show();
    const search = screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto');
    await userEvent.type(search, 'queijo{Enter}');
    await userEvent.click(await screen.findByRole('button', { name: 'Adicionar' }));
    const dialog = await screen.findByRole('dialog', { name: 'PQ001 · Pão de queijo' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
    expect(errorBar()).toBe('');
    await userEvent.clear(search);
    await userEvent.type(search, 'nada disso{Enter}');
    await waitFor(() => expect(document.querySelector('.product-results')).toBeNull());
    expect(errorBar()).toBe('');
  });

  it('adds the variant chosen in a hit\'s select, its unit with it, and the select offers "Escolher variação" first', async () => {
    openCashSession();
    erp.state.products.push({
      ...erp.state.products[0],
      id: 'product-3',
      name: 'Camiseta básica',
      sku: 'CAM01',
      barcodes: [],
      variants: [
        { id: 'variant-p', sku: 'CAM01P', name: 'Pequena', unitId: 'unit-un', barcodes: [] },
        { id: 'variant-g', sku: 'CAM01G', name: 'Grande', unitId: 'unit-cx', barcodes: [] },
      ],
    } as (typeof erp.state.products)[number]);
    await show();
    await userEvent.type(screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto'), 'camiseta{Enter}');
    const select = await screen.findByRole('combobox', { name: 'Variação de Camiseta básica' });
    expect(within(select).getAllByRole('option').map((option) => option.textContent)).toEqual(['Escolher variação', 'Pequena', 'Grande']);
    await userEvent.selectOptions(select, 'Grande');
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const added = erp.requests.find((request) => request.method === 'POST' && request.pathname.endsWith('/items'))?.json;
    expect(added).toEqual({ productId: 'product-3', variantId: 'variant-g', unitId: 'unit-cx', quantity: 1 });
    expect(document.querySelector('.product-results')).toBeNull();
  });

  it('registers a customer with no sale on the screen into the list only', async () => {
    openCashSession();
    await show();
    await userEvent.click(screen.getByRole('button', { name: '+ Novo' }));
    const dialog = screen.getByRole('dialog', { name: 'Novo cliente' });
    await userEvent.type(within(dialog).getByLabelText('Nome completo'), 'Ana Beatriz');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Salvar e selecionar' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Cliente Ana Beatriz cadastrado com sucesso.'));
    expect(erp.requestsTo('POST', '/pos/customers')[0].json).toEqual({ companyId: 'company-1', personType: 'INDIVIDUAL', name: 'Ana Beatriz' });
    expect(within(screen.getByLabelText('Cliente')).getAllByRole('option').map((option) => option.textContent)).toEqual([
      'Consumidor não identificado',
      'Ana Beatriz',
      'Bruno Cliente · 12345678909',
    ]);
    expect(screen.getByLabelText<HTMLSelectElement>('Cliente').value).toBe('');
    expect(erp.requests.some((request) => request.pathname.endsWith('/customer'))).toBe(false);
  });

  it('adds nothing without an open cash session', async () => {
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(errorBar()).toBe('Abra o caixa antes de iniciar uma venda'));
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('takes one quantity change at a time: a second "+" while the first is on its way does nothing', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const [sale] = erp.state.sales;
    const line = sale.items[0];
    erp.script('PATCH', `/pos/sales/${sale.id}/items/${line.id}`, { delayMs: 300, passThrough: true });
    const plus = screen.getByRole('button', { name: 'Aumentar Café torrado 500 g' });
    await userEvent.click(plus);
    await userEvent.click(plus);
    await waitFor(() => expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('2'));
    expect(erp.requestsTo('PATCH', `/pos/sales/${sale.id}/items/${line.id}`)).toHaveLength(1);
    await userEvent.click(plus);
    await waitFor(() => expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('3'));
    expect(total()).toBe('R$ 56,70');
  });

  it('holds a scanned add back until a quantity change of the sale has answered', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const [sale] = erp.state.sales;
    const line = sale.items[0];
    // The change is answered 300 ms after it arrives; the add may only leave once it is answered.
    const seen: Record<string, number> = {};
    erp.script('PATCH', `/pos/sales/${sale.id}/items/${line.id}`, () => {
      seen.change = Date.now();
      return { delayMs: 300, passThrough: true };
    });
    erp.script('POST', `/pos/sales/${sale.id}/items`, () => {
      seen.add = Date.now();
      return { passThrough: true };
    });
    await userEvent.click(screen.getByRole('button', { name: 'Aumentar Café torrado 500 g' }));
    await scan('CAF500');
    await waitFor(() => expect(cartRows()).toHaveLength(2));
    expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('2');
    expect(seen.add - seen.change).toBeGreaterThanOrEqual(300);
  });

  it('removes a line with "×", and "−" is disabled at quantity 1', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    expect(screen.getByRole('button', { name: 'Diminuir Café torrado 500 g' }).hasAttribute('disabled')).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: 'Remover Café torrado 500 g' }));
    await waitFor(() => expect(screen.getByText('Venda vazia')).toBeTruthy());
  });

  it('names the customer and the seller through the ERP', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.selectOptions(screen.getByLabelText('Cliente'), 'customer-1');
    await waitFor(() => expect(screen.getByLabelText<HTMLSelectElement>('Cliente').value).toBe('customer-1'));
    await userEvent.selectOptions(screen.getByLabelText('Vendedor'), 'user-1');
    await waitFor(() => expect(screen.getByLabelText<HTMLSelectElement>('Vendedor').value).toBe('user-1'));
    const [sale] = erp.state.sales;
    expect(erp.requestsTo('PUT', `/pos/sales/${sale.id}/sellers`)[0].json).toEqual({ sellerIds: ['user-1'] });
  });

  it('registers a customer and names it on the sale', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: '+ Novo' }));
    const dialog = screen.getByRole('dialog', { name: 'Novo cliente' });
    await userEvent.selectOptions(within(dialog).getByLabelText('Tipo de cliente'), 'BUSINESS');
    await userEvent.type(within(dialog).getByLabelText('Nome fantasia'), '  Mercado Sol ');
    await userEvent.type(within(dialog).getByLabelText('Razão social'), 'Sol Comércio de Alimentos Ltda');
    await userEvent.type(within(dialog).getByLabelText('CNPJ'), '12.345.678/0001-90');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Salvar e selecionar' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Novo cliente' })).toBeNull());
    expect(erp.requestsTo('POST', '/pos/customers')[0].json).toEqual({
      companyId: 'company-1',
      personType: 'BUSINESS',
      name: 'Mercado Sol',
      document: '12.345.678/0001-90',
      legalName: 'Sol Comércio de Alimentos Ltda',
      tradeName: 'Mercado Sol',
    });
    const created = erp.state.customers.find((customer) => customer.name === 'Mercado Sol')!;
    await waitFor(() => expect(screen.getByLabelText<HTMLSelectElement>('Cliente').value).toBe(created.id));
    expect(within(screen.getByLabelText('Cliente')).getAllByRole('option').map((option) => option.textContent)).toEqual([
      'Consumidor não identificado',
      'Bruno Cliente · 12345678909',
      'Mercado Sol · 12.345.678/0001-90',
    ]);
  });
});

describe('setting a sale aside', () => {
  it('suspends with an empty reason without sending one, and starts the next sale afresh', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    const dialog = screen.getByRole('dialog', { name: 'Suspender venda' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Confirmar' }));
    await waitFor(() => expect(screen.getByText('Venda vazia')).toBeTruthy());
    const [sale] = erp.state.sales;
    expect(sale.status).toBe('SUSPENDED');
    expect(erp.requestsTo('POST', `/pos/sales/${sale.id}/suspend`)[0].json ?? {}).not.toHaveProperty('reason');
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(erp.state.sales).toHaveLength(2));
  });

  it('marks a pre-sale, which stays on the screen', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Pré-venda' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Venda marcada como pré-venda.'));
    expect(cartRows()).toHaveLength(1);
    expect(erp.state.sales[0].status).toBe('PRE_SALE');
  });

  it('cancels only with a reason, then starts a new sale', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    const dialog = screen.getByRole('dialog', { name: 'Cancelar venda' });
    expect(within(dialog).getByLabelText<HTMLInputElement>('Motivo do cancelamento').required).toBe(true);
    await userEvent.type(within(dialog).getByLabelText('Motivo do cancelamento'), 'Cliente desistiu{Enter}');
    await waitFor(() => expect(screen.getByText('Venda vazia')).toBeTruthy());
    const [sale] = erp.state.sales;
    expect(sale.status).toBe('CANCELLED');
    expect(erp.requestsTo('POST', `/pos/sales/${sale.id}/cancel`)[0].json).toMatchObject({ reason: 'Cliente desistiu' });
    expect(screen.getByRole('status').textContent).toContain('Venda cancelada. O caixa está pronto para uma nova venda.');
  });
});

describe('selling offline', () => {
  it('searches the snapshot by name and sells a scanned barcode on a local "OFF-" sale', async () => {
    openCashSession();
    await show({ online: false, snapshot: await snapshot() });
    await waitFor(() => expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy());
    await userEvent.type(screen.getByPlaceholderText('F1 · Código, SKU ou nome do produto'), 'CAFÉ{Enter}');
    await waitFor(() => expect(document.querySelector('.product-results')?.textContent).toContain('Café torrado 500 g'));
    await scan(COFFEE_BARCODE);
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()[0]?.querySelector('.qty span')?.textContent).toBe('2'));
    expect(screen.getByText(/^Venda OFF-[0-9A-Z]{8}$/)).toBeTruthy();
    expect(total()).toBe('R$ 37,80');
    expect(screen.getByRole('status').textContent).toContain('Café torrado 500 g incluído no modo offline.');
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
  });

  it('refuses suspension offline and drops the local sale on "Cancelar" without asking', async () => {
    openCashSession();
    await show({ online: false, snapshot: await snapshot() });
    await waitFor(() => expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy());
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    expect(errorBar()).toBe('Suspensão e pré-venda exigem conexão.');
    await userEvent.click(screen.getByRole('button', { name: 'Pré-venda' }));
    expect(errorBar()).toBe('Suspensão e pré-venda exigem conexão.');
    await userEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Venda vazia')).toBeTruthy();
    expect(screen.getByRole('button', { name: '+ Novo' }).getAttribute('title')).toBe(
      'O cadastro de clientes exige conexão com o servidor',
    );
  });

  it('keeps a local sale local when the connection returns: changes stay on the screen, nothing reaches the ERP', async () => {
    openCashSession();
    await show({ online: false, snapshot: await snapshot() });
    await waitFor(() => expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy());
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    workspace!.setOnline(true);
    await waitFor(() => expect(erp.requestsTo('GET', '/pos/sales')).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: 'Aumentar Café torrado 500 g' }));
    await waitFor(() => expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('2'));
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('3'));
    await userEvent.selectOptions(screen.getByLabelText('Cliente'), 'customer-1');
    expect(screen.getByLabelText<HTMLSelectElement>('Cliente').value).toBe('customer-1');
    expect(screen.getByText(/^Venda OFF-/)).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Suspender' }));
    expect(errorBar()).toBe('Suspensão e pré-venda exigem conexão.');
    const saleCalls = erp.requests.filter((request) => request.pathname.startsWith('/pos/sales/'));
    expect(saleCalls).toEqual([]);
    expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(0);
    await userEvent.click(screen.getByRole('button', { name: 'Nova venda' }));
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(erp.requestsTo('POST', '/pos/sales')).toHaveLength(1));
  });

  it('continues an ERP sale offline with its promotion kept in the total', async () => {
    openCashSession();
    await show();
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    // The ERP's answer carries a promotion the page cannot work out itself.
    const [sale] = erp.state.sales;
    erp.script('PATCH', `/pos/sales/${sale.id}/items/${sale.items[0].id}`, () => ({
      body: { ...sale, items: sale.items.map((item: object) => ({ ...item, quantity: '2' })), originalSubtotal: '37.80', promotionDiscount: '5.00', total: '32.80' },
    }));
    await userEvent.click(screen.getByRole('button', { name: 'Aumentar Café torrado 500 g' }));
    await waitFor(() => expect(total()).toBe('R$ 32,80'));
    workspace!.setSnapshot(await snapshot());
    workspace!.setOnline(false);
    await scan(COFFEE_BARCODE);
    await waitFor(() => expect(cartRows()[0].querySelector('.qty span')?.textContent).toBe('3'));
    expect(total()).toBe('R$ 51,70');
  });
});
