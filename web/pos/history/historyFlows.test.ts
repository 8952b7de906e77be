// The history's flows without a page, over the counter's own store and
// context: what each asks of the ERP and the printer, and what it leaves on
// the screen.

import { describe, expect, it, vi } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Sale } from '../../api/records';
import { SimulatedThermalPrinter, type PrintDocument } from '../../devices';
import { applyChange, perform } from '../workspace/counterContext';
import { closeErrorBar } from '../workspace/counterChanges';
import { counterFixture } from '../workspace/testing/counterFixture';
import {
  continueSale,
  openReturn,
  openSaleSummary,
  printNonFiscalCopy,
  printSecondCopy,
  RETURN_DONE,
  RETURN_OFFLINE,
  SECOND_COPY_OFFLINE,
  submitReturn,
} from './historyFlows';
import { testSale } from './testing/testSales';

const sale = testSale({ id: 'sale-1', number: '1001', customer: { id: 'c', name: 'Bruno' } });
const receipt: PrintDocument = { title: 'Venda 1001', lines: [] };

function context(online: boolean, options: { print?: string; read?: Sale | null } = {}) {
  const api = {
    // The client types the sale as never null, while an empty answer reaches the flow as null.
    sale: vi.fn(() => Promise.resolve(options.read === undefined ? sale : options.read) as Promise<Sale>),
    saleReceipt: vi.fn(() => Promise.resolve(receipt)),
    createSaleReturn: vi.fn(() => Promise.resolve({ id: 'return-1' })),
    recoverSale: vi.fn(() => Promise.resolve(sale)),
    // A reload after a return answers empty lists.
    posContext: vi.fn(() => Promise.resolve({ salesChannels: [], warehouses: [] })),
    currentCash: vi.fn(() => Promise.resolve(null)),
    cashHistory: vi.fn(() => Promise.resolve([])),
    posCustomers: vi.fn(() => Promise.resolve([])),
    posSellers: vi.fn(() => Promise.resolve([])),
    sales: vi.fn(() => Promise.resolve([])),
  };
  const printer = Object.assign(new SimulatedThermalPrinter(), {
    print: vi.fn((_document: PrintDocument) => (options.print ? Promise.reject(new Error(options.print)) : Promise.resolve())),
  });
  const fixture = counterFixture(api, { online, devices: { thermalPrinter: printer } });
  return { ...fixture, api, printer, state: () => fixture.counter.get() };
}

describe('offline', () => {
  it('the second copy and returns refuse before any call; the non-fiscal copy and the summary take the listed record', async () => {
    const { context: flow, api, printer, errors, notices, state } = context(false);
    await perform(flow, printSecondCopy, sale);
    await perform(flow, openReturn, sale);
    await perform(flow, printNonFiscalCopy, sale);
    await perform(flow, openSaleSummary, sale);
    expect(errors).toEqual([SECOND_COPY_OFFLINE, RETURN_OFFLINE]);
    expect(notices).toEqual(['Comprovante não fiscal da venda 1001 enviado para impressão.']);
    expect(state()).toMatchObject({ historyDetail: sale, returnSale: null });
    expect(api.sale).not.toHaveBeenCalled();
    expect(api.saleReceipt).not.toHaveBeenCalled();
    expect(printer.print).toHaveBeenCalledTimes(1);
  });
});

describe('failures', () => {
  it('a failed print shows no notice; its message is left to the error bar', async () => {
    const { context: flow, errors, notices } = context(true, { print: 'A impressora X está marcada como offline no Windows.' });
    await perform(flow, printSecondCopy, sale);
    applyChange(flow, closeErrorBar());
    await perform(flow, printNonFiscalCopy, sale);
    expect(errors).toEqual(['A impressora X está marcada como offline no Windows.', 'A impressora X está marcada como offline no Windows.']);
    expect(notices).toEqual([]);
  });

  it("an empty answer for the non-fiscal copy gives the client's message and prints nothing", async () => {
    const { context: flow, errors, notices, printer } = context(true, { read: null });
    await perform(flow, printNonFiscalCopy, sale);
    expect(errors).toEqual([INVALID_ANSWER_MESSAGE]);
    expect(notices).toEqual([]);
    expect(printer.print).not.toHaveBeenCalled();
  });

  it('a return without an open sale in the dialog does nothing', async () => {
    const { context: flow, api } = context(true);
    await perform(flow, submitReturn, { type: 'RETURN', quantities: {}, replacementSaleId: '', reason: 'motivo' });
    expect(api.createSaleReturn).not.toHaveBeenCalled();
  });
});

describe('online', () => {
  it('a return opens on the sale read again, and once sent closes, tells and loads the lists again', async () => {
    const { context: flow, api, notices, state } = context(true);
    await perform(flow, openReturn, sale);
    expect(state()).toMatchObject({ returnSale: sale, returnType: 'RETURN' });
    const [item] = sale.items;
    await perform(flow, submitReturn, { type: 'RETURN', quantities: { [item.id]: '1' }, replacementSaleId: '', reason: 'embalagem aberta' });
    expect(api.createSaleReturn).toHaveBeenCalledTimes(1);
    expect(state().returnSale).toBeNull();
    expect(notices).toEqual([RETURN_DONE]);
    expect(api.posContext).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['SUSPENDED', 'recovered', 'recoverSale'],
    ['DRAFT', 'resumed', 'sale'],
  ] as const)('"Continuar venda" of a %s sale: it is %s onto the sale view', async (status, _how, call) => {
    const { context: flow, api, state } = context(true, { read: { ...sale, status: 'DRAFT' } });
    await perform(flow, continueSale, { ...sale, status });
    expect(api[call]).toHaveBeenCalledWith('sale-1');
    expect(state()).toMatchObject({ view: 'SALE', sale: { id: 'sale-1' } });
  });
});
