// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The history as the cashier meets it, against the fake ERP over HTTP: the
// list and its filters, the sale summary, the prints, and returns.

import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import type { PrintDocument } from '../../devices';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { BUSINESS_UNIT_ID, OPERATOR } from '../../test/fake-erp/seed.mjs';
import { HistoryHarness, historyFixture, type HistoryFixture } from './testing/historyHarness';
import './decimalStepCheck';
import { testItem, testSale } from './testing/testSales';

const device = { deviceId: 'd'.repeat(32), installationId: 'i'.repeat(32), createdAt: '2026-01-01 00:00:00' };
const bruno = { id: 'customer-1', name: 'Bruno Cliente' };

function seedSales(): Sale[] {
  const unit = { businessUnitId: BUSINESS_UNIT_ID };
  return [
    testSale({
      ...unit,
      id: 'sale-fin',
      number: '1001',
      customer: bruno,
      items: [
        testItem({ id: 'item-coffee', sku: 'CAF500', name: 'Café torrado 500 g', quantity: '3', unitPrice: '10.00', finalTotal: '30.00' }),
        testItem({ id: 'item-bread', sku: 'PQ001', name: 'Pão de queijo', quantity: '1', unitPrice: '5.00', finalTotal: '5.00' }),
      ],
      originalSubtotal: '35.00',
      total: '35.00',
      payments: [
        { id: 'p1', method: 'CASH', amount: '20.00' },
        { id: 'p2', method: 'SIGNED_ACCOUNT', amount: '15.00' },
      ],
      sellers: [{ seller: { id: 'user-1', name: 'Ana Operadora' } }],
      fiscalRequest: { requested: true, status: 'AUTHORIZED', message: 'NFC-e autorizada pela SEFAZ' },
      returns: [
        { status: 'COMPLETED', items: [{ saleItemId: 'item-coffee', quantity: '1' }] },
        { status: 'PENDING', items: [{ saleItemId: 'item-coffee', quantity: '1' }] },
      ],
    }),
    testSale({ ...unit, id: 'sale-draft', number: '1002', status: 'DRAFT', total: '10.00' }),
    testSale({ ...unit, id: 'sale-susp', number: '1003', status: 'SUSPENDED', customer: { id: 'c9', name: 'Érica Ávila' } }),
    testSale({ ...unit, id: 'sale-canc', number: '1004', status: 'CANCELLED' }),
    testSale({ ...unit, id: 'sale-other', number: '1005', customer: bruno, total: '10.00' }),
    testSale({ ...unit, id: 'sale-anon', number: '1006', total: '10.00', payments: [{ id: 'p', method: 'CARD_MANUAL', amount: '10.00', metadata: { modalidade: 'CREDIT', bandeira_operadora: 'VISA' } }] }),
    testSale({ ...unit, id: 'sale-empty', number: '1007', status: 'DRAFT', items: [], total: '0.00' }),
  ];
}

let erp: FakeErp;
let api: CentralApiClient;
let printed: PrintDocument[];
let fixture: HistoryFixture;

beforeAll(async () => {
  erp = await startFakeErp();
  api = new CentralApiClient(erp.baseUrl, device);
  await api.login(OPERATOR.email, OPERATOR.password);
});
afterAll(async () => {
  await erp.close();
});
beforeEach(() => {
  erp.state.sales = seedSales();
  erp.requests.length = 0;
  printed = [];
});
afterEach(cleanup);

function show({ online = true, printerFailure }: { online?: boolean; printerFailure?: string } = {}) {
  const user = userEvent.setup();
  const options = { api, online, initialSales: structuredClone(erp.state.sales), printed, printerFailure };
  fixture = historyFixture(options);
  render(<HistoryHarness {...options} fixture={fixture} />);
  return user;
}

/** The counter's lists were loaded again from the ERP. */
const reloads = () => erp.requestsTo('GET', '/pos/context/terminal-1').length;
const row = (number: string) => screen.getByRole('article', { name: `Venda ${number}` });
const shownNumbers = () => screen.queryAllByRole('article').map((article) => article.getAttribute('aria-label'));
const figure = (label: string) =>
  within(screen.getByRole('group', { name: 'Resumo dos registros exibidos' })).getByText(label).nextElementSibling?.textContent;
const button = (scope: HTMLElement, name: string) => within(scope).getByRole<HTMLButtonElement>('button', { name });

describe('the list', () => {
  it('shows every sale with its figures, and narrows by search and status', async () => {
    const user = show();
    expect(shownNumbers()).toHaveLength(7);
    expect(figure('Vendas finalizadas')).toBe('3');
    expect(figure('Total finalizado')).toBe('R$\u00a055,00');
    expect(figure('Em aberto / suspensas')).toBe('3');
    expect(screen.getByText(/^7 registro\(s\) exibido\(s\) · resumo desta lista, não do fechamento de caixa$/)).toBeTruthy();
    const chip = within(row('1003')).getByText('Suspensa');
    expect(chip.className).toBe('sale-status status-suspended');
    expect(within(row('1006')).getByText('Consumidor não identificado')).toBeTruthy();

    await user.type(screen.getByPlaceholderText('Número da venda ou nome do cliente'), '  ÉRICA ');
    expect(shownNumbers()).toEqual(['Venda 1003']);
    await user.clear(screen.getByPlaceholderText('Número da venda ou nome do cliente'));
    await user.selectOptions(screen.getByRole('combobox', { name: 'Situação' }), 'Cancelada');
    expect(shownNumbers()).toEqual(['Venda 1004']);
    expect([figure('Vendas finalizadas'), figure('Total finalizado'), figure('Em aberto / suspensas')]).toEqual(['0', 'R$\u00a00,00', '0']);
    await user.type(screen.getByPlaceholderText('Número da venda ou nome do cliente'), 'bruno');
    expect(screen.getByText('Nenhuma venda encontrada neste filtro.')).toBeTruthy();
    expect(shownNumbers()).toEqual([]);
  });

  it('offers each sale the actions of its status', () => {
    show();
    const names = (number: string) => within(row(number)).getAllByRole('button').map((element) => element.textContent);
    expect(names('1001')).toEqual([
      'Resumo',
      'Imprimir venda (não fiscal)',
      'Reimprimir comprovante fiscal / original',
      'Comprovante de conta assinada',
      'Trocar/devolver',
    ]);
    expect(names('1005')).toEqual(['Resumo', 'Imprimir venda (não fiscal)', 'Reimprimir comprovante fiscal / original', 'Trocar/devolver']);
    expect(names('1002')).toEqual(['Resumo', 'Imprimir venda (não fiscal)', 'Continuar venda']);
    expect(names('1004')).toEqual(['Resumo', 'Imprimir venda (não fiscal)']);
  });

  it('continues an open sale: a suspended one is recovered, a draft is resumed; each becomes the sale on the sale view', async () => {
    const user = show();
    const current = () => fixture.counter.get();
    await user.click(button(row('1003'), 'Continuar venda'));
    await waitFor(() => expect(current()).toMatchObject({ view: 'SALE', sale: { id: 'sale-susp' } }));
    expect(erp.requestsTo('POST', '/pos/sales/sale-susp/recover')).toHaveLength(1);
    fixture.counter.apply({ view: 'HISTORY' });
    await user.click(button(row('1002'), 'Continuar venda'));
    await waitFor(() => expect(current()).toMatchObject({ view: 'SALE', sale: { id: 'sale-draft' } }));
    expect(erp.requestsTo('GET', '/pos/sales/sale-draft')).toHaveLength(1);
  });

  it('prints the signed-account receipt of a finished sale from the ERP', async () => {
    const user = show();
    await user.click(button(row('1001'), 'Comprovante de conta assinada'));
    await screen.findByText('Comprovante de conta assinada da venda 1001 enviado para impressão.');
    expect(erp.requestsTo('GET', '/pos/sales/sale-fin/signed-account-receipt')).toHaveLength(1);
    expect(printed).toHaveLength(1);
  });

  it('"Atualizar" reloads the list from the ERP', async () => {
    const user = show();
    erp.state.sales = erp.state.sales.slice(0, 1);
    await user.click(screen.getByRole('button', { name: 'Atualizar' }));
    await waitFor(() => expect(shownNumbers()).toEqual(['Venda 1001']));
  });
});

describe('the sale summary', () => {
  it('loads the sale from the ERP and shows it on a modal dialog', async () => {
    const user = show();
    await user.click(button(row('1001'), 'Resumo'));
    const dialog = await screen.findByRole('dialog', { name: '1001' });
    expect(erp.requestsTo('GET', '/pos/sales/sale-fin')).toHaveLength(1);
    expect((dialog as HTMLDialogElement).open).toBe(true);
    const text = dialog.textContent ?? '';
    for (const part of [
      'Resumo da venda',
      'Total da vendaR$\u00a035,00',
      'FiscalAutorizada',
      'Cliente: Bruno Cliente',
      'Vendedor: Ana Operadora',
      'Café torrado 500 gSKU CAF500 · 3 × R$\u00a010,00R$\u00a030,00',
      'Promoções e descontos− R$\u00a00,00',
      'Conta assinadaR$\u00a015,00',
      'NFC-e autorizada pela SEFAZ',
    ]) {
      expect(text).toContain(part);
    }
    await user.click(within(dialog).getByRole('button', { name: 'Voltar ao histórico' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('offline shows the listed record without asking the ERP, with only the non-fiscal print enabled', async () => {
    const user = show({ online: false });
    await user.click(button(row('1006'), 'Resumo'));
    const dialog = await screen.findByRole('dialog', { name: '1006' });
    expect(erp.requestsTo('GET', '/pos/sales/sale-anon')).toHaveLength(0);
    expect(dialog.textContent).toContain('Cartão manualCrédito · VISA');
    expect(dialog.textContent).toContain('FiscalNão informado');
    expect(dialog.textContent).toContain('Vendedor: Não informado');
    const enabled = within(dialog)
      .getAllByRole('button')
      .filter((element) => !(element as HTMLButtonElement).disabled)
      .map((element) => element.textContent);
    expect(enabled).toEqual(['×', 'Imprimir venda (não fiscal)', 'Voltar ao histórico']);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Atualizar' }).disabled).toBe(true);
    await user.click(within(dialog).getByRole('button', { name: 'Fechar resumo' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a return started from the summary closes the summary first', async () => {
    const user = show();
    await user.click(button(row('1001'), 'Resumo'));
    const dialog = await screen.findByRole('dialog', { name: '1001' });
    await user.click(within(dialog).getByRole('button', { name: 'Trocar/devolver' }));
    await screen.findByRole('dialog', { name: 'Trocar ou devolver' });
    expect(screen.queryByRole('dialog', { name: '1001' })).toBeNull();
  });
});

describe('prints', () => {
  it('the non-fiscal copy is built from the ERP\'s current record', async () => {
    const user = show();
    erp.state.sales[0]!.customer = { id: 'customer-1', name: 'Bruno Renomeado' };
    await user.click(button(row('1001'), 'Imprimir venda (não fiscal)'));
    await screen.findByText('Comprovante não fiscal da venda 1001 enviado para impressão.');
    expect(erp.requestsTo('GET', '/pos/sales/sale-fin')).toHaveLength(1);
    expect(printed).toHaveLength(1);
    expect(printed[0]?.title).toBe('COMPROVANTE NÃO FISCAL');
    expect(printed[0]?.lines.map((line) => line.text)).toContain('Cliente: Bruno Renomeado');
  });

  it('offline, the non-fiscal copy prints from the listed record', async () => {
    const user = show({ online: false });
    await user.click(button(row('1002'), 'Imprimir venda (não fiscal)'));
    await screen.findByText('Comprovante não fiscal da venda 1002 enviado para impressão.');
    expect(erp.requests).toHaveLength(0);
    expect(printed[0]?.lines.at(-1)).toEqual({ text: 'NÃO COMPROVA PAGAMENTO', emphasized: true });
  });

  it.each([
    { number: '1007', printerFailure: undefined, message: 'A venda não possui itens para imprimir.' },
    { number: '1001', printerFailure: 'Impressora térmica não configurada', message: 'Impressora térmica não configurada' },
  ])('a failed non-fiscal copy of $number shows "$message"', async ({ number, printerFailure, message }) => {
    const user = show({ printerFailure });
    await user.click(button(row(number), 'Imprimir venda (não fiscal)'));
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(printed).toHaveLength(0);
  });

  it('the second copy prints the ERP\'s receipt as it came', async () => {
    const user = show();
    await user.click(button(row('1001'), 'Reimprimir comprovante fiscal / original'));
    await screen.findByText('Segunda via da venda 1001 enviada para impressão.');
    expect(printed).toEqual([
      {
        title: 'Venda 1001',
        fiscal: false,
        cut: true,
        lines: [{ text: 'Café torrado 500 g 3 x 10.00' }, { text: 'Pão de queijo 1 x 5.00' }],
      },
    ]);
  });

  it('a receipt the ERP refuses is not printed', async () => {
    const user = show();
    erp.script('GET', '/pos/sales/sale-fin/receipt', { status: 409, body: { message: 'Comprovante indisponível' } });
    await user.click(button(row('1001'), 'Reimprimir comprovante fiscal / original'));
    expect((await screen.findByRole('alert')).textContent).toBe('Comprovante indisponível');
    expect(printed).toHaveLength(0);
  });
});

describe('returns and exchanges', () => {
  async function openReturnOf(user: ReturnType<typeof userEvent.setup>, number: string) {
    await user.click(button(row(number), 'Trocar/devolver'));
    return screen.findByRole('dialog', { name: 'Trocar ou devolver' });
  }
  const field = (dialog: HTMLElement, name: string) => within(dialog).getByRole<HTMLInputElement>('spinbutton', { name: `Devolver ${name}` });

  it('a partial return posts what was typed, closes, and the reloaded sale offers only the rest', async () => {
    const user = show();
    const dialog = await openReturnOf(user, '1001');
    expect(within(dialog).getByText('Venda 1001 · R$ 35,00')).toBeTruthy();
    const coffee = field(dialog, 'Café torrado 500 g');
    expect([coffee.value, coffee.max, coffee.min, coffee.step, coffee.name]).toEqual(['2', '2', '0', '0.000001', 'quantity:item-coffee']);
    const coffeeRow = coffee.closest('tr')!;
    expect(Array.from(coffeeRow.cells, (cell) => cell.textContent)).toEqual(['Café torrado 500 gCAF500', '3', '1', '']);
    await user.clear(coffee);
    await user.type(coffee, '1.5');
    await user.clear(field(dialog, 'Pão de queijo'));
    await user.type(field(dialog, 'Pão de queijo'), '0');
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), '  embalagem violada ');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));

    await screen.findByText('Devolução concluída e crédito disponibilizado ao cliente.');
    expect(screen.queryByRole('dialog', { name: 'Trocar ou devolver' })).toBeNull();
    const [posted] = erp.requestsTo('POST', '/pos/sales/sale-fin/returns');
    const { idempotencyKey, ...body } = posted?.json as Record<string, unknown>;
    expect(typeof idempotencyKey).toBe('string');
    expect(body).toEqual({
      type: 'RETURN',
      refundMethod: 'STORE_CREDIT',
      reason: 'embalagem violada',
      items: [{ saleItemId: 'item-coffee', quantity: 1.5 }],
    });
    await waitFor(() => expect(reloads()).toBe(1));
    await waitFor(() => expect(erp.requestsTo('GET', '/pos/sales').length).toBeGreaterThan(0));

    const again = await openReturnOf(user, '1001');
    const left = field(again, 'Café torrado 500 g');
    expect([left.value, left.max]).toEqual(['0.5', '0.5']);
    expect(left.closest('tr')!.cells[2]?.textContent).toBe('2,5');
  });

  it('an item returned whole has its field disabled and is never sent', async () => {
    erp.state.sales[0]!.returns = [{ status: 'COMPLETED', items: [{ saleItemId: 'item-bread', quantity: '1' }] }];
    const user = show();
    const dialog = await openReturnOf(user, '1001');
    expect(field(dialog, 'Pão de queijo').disabled).toBe(true);
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), 'troca de sabor');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));
    await screen.findByText('Devolução concluída e crédito disponibilizado ao cliente.');
    const [posted] = erp.requestsTo('POST', '/pos/sales/sale-fin/returns');
    expect((posted?.json as { items: unknown }).items).toEqual([{ saleItemId: 'item-coffee', quantity: 3 }]);
  });

  it('nothing to return is refused without a call, the dialog keeping what was typed', async () => {
    const user = show();
    const dialog = await openReturnOf(user, '1001');
    for (const name of ['Café torrado 500 g', 'Pão de queijo']) {
      await user.clear(field(dialog, name));
      await user.type(field(dialog, name), '0');
    }
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), 'sem itens');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Informe ao menos um item para devolver.');
    expect(erp.requestsTo('POST', '/pos/sales/sale-fin/returns')).toHaveLength(0);
    expect(within(dialog).getByRole<HTMLTextAreaElement>('textbox', { name: 'Motivo' }).value).toBe('sem itens');
  });

  it('a refused return keeps the dialog open with what was typed', async () => {
    const user = show();
    erp.script('POST', '/pos/sales/sale-fin/returns', { status: 422, body: { message: 'Prazo de devolução encerrado' } });
    const dialog = await openReturnOf(user, '1001');
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), 'cliente desistiu');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Prazo de devolução encerrado');
    expect(screen.getByRole('dialog', { name: 'Trocar ou devolver' })).toBe(dialog);
    expect(within(dialog).getByRole<HTMLTextAreaElement>('textbox', { name: 'Motivo' }).value).toBe('cliente desistiu');
    expect(reloads()).toBe(0);
  });

  it('an exchange offers the same customer\'s finished sales and keeps the typing across the type switch', async () => {
    const user = show();
    const dialog = await openReturnOf(user, '1001');
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo' }), 'tamanho errado');
    await user.clear(field(dialog, 'Café torrado 500 g'));
    await user.type(field(dialog, 'Café torrado 500 g'), '1');
    await user.click(within(dialog).getByRole('button', { name: /^Troca/ }));
    const list = within(dialog).getByRole<HTMLSelectElement>('combobox', { name: 'Nova venda finalizada' });
    expect(Array.from(list.options, (option) => option.textContent)).toEqual(['Selecione', '1005 · R$\u00a010,00']);
    expect(field(dialog, 'Café torrado 500 g').value).toBe('1');
    await user.selectOptions(list, 'sale-other');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar operação' }));
    await screen.findByText('Troca concluída e vinculada à nova venda.');
    const [posted] = erp.requestsTo('POST', '/pos/sales/sale-fin/returns');
    expect(posted?.json).toMatchObject({
      type: 'EXCHANGE',
      refundMethod: 'NONE',
      replacementSaleId: 'sale-other',
      reason: 'tamanho errado',
      items: [{ saleItemId: 'item-coffee', quantity: 1 }, { saleItemId: 'item-bread', quantity: 1 }],
    });
  });

  it('a return of a sale without a customer cannot be confirmed; an exchange can', async () => {
    const user = show();
    const dialog = await openReturnOf(user, '1006');
    expect(within(dialog).getByRole('alert').textContent).toBe('A venda precisa ter um cliente identificado para receber o crédito.');
    expect(button(dialog, 'Confirmar operação').disabled).toBe(true);
    await user.click(within(dialog).getByRole('button', { name: /^Troca/ }));
    expect(within(dialog).queryByRole('alert')).toBeNull();
    expect(button(dialog, 'Confirmar operação').disabled).toBe(false);
    const list = within(dialog).getByRole<HTMLSelectElement>('combobox', { name: 'Nova venda finalizada' });
    expect(Array.from(list.options, (option) => option.value)).toEqual(['', 'sale-fin', 'sale-other']);
  });

  it('offline, returns need the server', () => {
    show({ online: false });
    expect(button(row('1001'), 'Trocar/devolver').disabled).toBe(true);
  });
});
