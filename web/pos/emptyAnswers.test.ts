// The counter when the ERP answers a call with nothing (204, or 200 without a
// body) where a flow needs the record: the cashier reads the client's
// "A API retornou uma resposta inválida" on the error bar, nothing is drawn
// from the empty answer and nothing after it is sent.

import { describe, expect, it, vi } from 'vitest';
import type { Product, Sale } from '../api/records';
import type { ThermalPrinterPort } from '../devices';
import { applyManualDiscount, answerDiscount } from './discount/applyManualDiscount';
import { printSignedAccountReceipt } from './finalize/printing';
import { printSecondCopy } from './history/historyFlows';
import { testSale } from './history/testing/testSales';
import { addProduct } from './sale/saleFlows';
import { perform } from './workspace/counterContext';
import { counterFixture } from './workspace/testing/counterFixture';

const INVALID_ANSWER = 'A API retornou uma resposta inválida';
const sale: Sale = { ...testSale({ id: 'sale-1', number: '1001', status: 'DRAFT' }), originalSubtotal: '200', total: '200' };
const coffee = { id: 'product-1', name: 'Café', sku: 'CAF500', suggestedPrice: '18.90', baseUnitId: 'unit-un' } as Product;
const cashSession = { id: 'cash-1', status: 'OPEN', openingAmount: '0', openedAt: '2026-03-01T09:00:00.000Z' };

function printer() {
  const print = vi.fn<ThermalPrinterPort['print']>(async () => undefined);
  const port: ThermalPrinterPort = { print, health: async () => ({ kind: 'THERMAL_PRINTER', name: 'p', status: 'READY' }), disconnect: async () => undefined };
  return { print, port };
}

describe('an empty answer where the flow needs the record', () => {
  it.each([
    {
      name: 'the receipt of a second copy',
      api: { saleReceipt: async () => null },
      run: (fixture: ReturnType<typeof counterFixture>) => perform(fixture.context, printSecondCopy, sale),
      error: INVALID_ANSWER,
    },
    {
      name: 'the signed-account receipt asked from the history',
      api: { signedAccountReceipt: async () => null },
      run: (fixture: ReturnType<typeof counterFixture>) => perform(fixture.context, printSignedAccountReceipt, sale, false),
      error: `O comprovante de conta assinada não foi impresso: ${INVALID_ANSWER}. Reimprima em Histórico › Comprovante de conta assinada.`,
    },
  ])('$name: the error bar, and nothing printed', async ({ api, run, error }) => {
    const { print, port } = printer();
    const fixture = counterFixture(api, { sale, devices: { thermalPrinter: port } });
    await run(fixture);
    expect(fixture.errors).toEqual([error]);
    expect(fixture.notices).toEqual([]);
    expect(print).not.toHaveBeenCalled();
  });

  it('a new sale: no line is sent and no sale is shown', async () => {
    const addSaleItem = vi.fn(async () => sale);
    const fixture = counterFixture({ createSale: async () => null, addSaleItem }, { cashSession });
    await perform(fixture.context, addProduct, coffee, undefined);
    expect(fixture.errors).toEqual([INVALID_ANSWER]);
    expect(fixture.counter.get().sale).toBeUndefined();
    expect(addSaleItem).not.toHaveBeenCalled();
  });

  it('the discounted sale: the sale on the screen stays as it was', async () => {
    const fixture = counterFixture(
      { authorizeSaleDiscount: async () => 'authorization-1', applySaleDiscount: async () => null },
      { sale, answers: ['Cliente fiel', '12345678'] },
    );
    fixture.counter.subscribe(() => {
      if (fixture.counter.get().discountRequest !== null) answerDiscount(fixture.context, { type: 'MANUAL_AMOUNT', value: 1 });
    });
    await perform(fixture.context, applyManualDiscount);
    expect(fixture.errors).toEqual([INVALID_ANSWER]);
    expect(fixture.counter.get().sale).toBe(sale);
  });
});
