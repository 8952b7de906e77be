// The history's flows without a page: what each asks of the ERP and the
// printer, and what it leaves to show.

import { describe, expect, it, vi } from 'vitest';
import type { PrintDocument } from '../../devices';
import {
  openReturn,
  printNonFiscalCopy,
  printSecondCopy,
  RETURN_OFFLINE,
  SECOND_COPY_OFFLINE,
  submitReturn,
  type HistoryFlowContext,
} from './historyFlows';
import { testSale } from './testSales';

const sale = testSale({ id: 'sale-1', number: '1001', customer: { id: 'c', name: 'Bruno' } });
const receipt: PrintDocument = { title: 'Venda 1001', lines: [] };

function context(online: boolean, failures: { print?: string } = {}) {
  const errors: string[] = [];
  const api = {
    sale: vi.fn(() => Promise.resolve(sale)),
    saleReceipt: vi.fn(() => Promise.resolve(receipt)),
    createSaleReturn: vi.fn(() => Promise.resolve({ id: 'return-1' })),
  };
  const printer = {
    print: vi.fn((_document: PrintDocument) => (failures.print ? Promise.reject(new Error(failures.print)) : Promise.resolve())),
  };
  const flow: HistoryFlowContext = {
    api,
    printer,
    online,
    run: async (task) => {
      try {
        return await task();
      } catch (failure) {
        errors.push((failure as Error).message);
        return undefined;
      }
    },
  };
  return { flow, api, printer, errors };
}

describe('offline', () => {
  it('the second copy and returns refuse before any call; the non-fiscal copy prints the listed record', async () => {
    const { flow, api, printer } = context(false);
    expect(await printSecondCopy(flow, sale)).toEqual({ error: SECOND_COPY_OFFLINE });
    expect(await openReturn(flow, sale)).toEqual({ error: RETURN_OFFLINE });
    expect(await printNonFiscalCopy(flow, sale)).toEqual({
      notice: 'Comprovante não fiscal da venda 1001 enviado para impressão.',
    });
    expect(api.sale).not.toHaveBeenCalled();
    expect(api.saleReceipt).not.toHaveBeenCalled();
    expect(printer.print).toHaveBeenCalledTimes(1);
  });
});

describe('failures', () => {
  it('a failed print shows no notice; its message is left to the error bar', async () => {
    const { flow, errors } = context(true, { print: 'A impressora X está marcada como offline no Windows.' });
    expect(await printSecondCopy(flow, sale)).toEqual({});
    expect(await printNonFiscalCopy(flow, sale)).toEqual({});
    expect(errors).toEqual(['A impressora X está marcada como offline no Windows.', 'A impressora X está marcada como offline no Windows.']);
  });

  it('a return without an open sale does nothing', async () => {
    const { flow, api } = context(true);
    const form = { type: 'RETURN' as const, quantities: {}, replacementSaleId: '', reason: 'motivo' };
    expect(await submitReturn(flow, null, form)).toEqual({ completed: false });
    expect(api.createSaleReturn).not.toHaveBeenCalled();
  });
});
