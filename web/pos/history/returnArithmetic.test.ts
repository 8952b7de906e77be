import { describe, expect, it } from 'vitest';
import { returnLines } from './returnQuantities';
import {
  buildReturnRequest,
  initialReturnQuantities,
  NO_REPLACEMENT,
  NO_RETURN_ITEMS,
  REASON_TOO_SHORT,
  replacementCandidates,
  type ReturnFormValues,
} from './returnRequest';
import { testItem, testSale } from './testing/testSales';

const coffee = testItem({ id: 'coffee', name: 'Café', quantity: '3' });
const bread = testItem({ id: 'bread', name: 'Pão', quantity: '0.75' });
const milk = testItem({ id: 'milk', name: 'Leite', quantity: '2' });
const sold = testSale({
  id: 'sale-1',
  customer: { id: 'c1', name: 'Bruno' },
  items: [coffee, bread, milk],
  returns: [
    { status: 'COMPLETED', items: [{ saleItemId: 'coffee', quantity: '1' }, { saleItemId: 'milk', quantity: 2 }] },
    { status: 'PENDING', items: [{ saleItemId: 'coffee', quantity: '1' }] },
    { status: 'COMPLETED', items: [{ saleItemId: 'bread', quantity: '0.25' }] },
    { status: 'COMPLETED', items: [{ saleItemId: 'bread', quantity: 0.1 }] },
  ],
});

describe('returnLines', () => {
  it('counts completed returns only, added as units, never as text', () => {
    expect(
      returnLines(sold).map(({ item, sold: quantity, returned, left }) => [item.id, quantity, returned, left]),
    ).toEqual([
      ['coffee', 3_000_000, 1_000_000, 2_000_000],
      ['bread', 750_000, 350_000, 400_000],
      ['milk', 2_000_000, 2_000_000, 0],
    ]);
  });

  it('never leaves less than nothing when the ERP took back more than was sold', () => {
    const over = testSale({ id: 's', items: [coffee], returns: [{ status: 'COMPLETED', items: [{ saleItemId: 'coffee', quantity: '5' }] }] });
    expect(returnLines(over)[0]?.left).toBe(0);
  });

  it('starts every field at what is left', () => {
    expect(initialReturnQuantities(sold)).toEqual({ coffee: '2', bread: '0.4', milk: '0' });
  });
});

const form = (changes: Partial<ReturnFormValues> = {}): ReturnFormValues => ({
  type: 'RETURN',
  quantities: { coffee: '2', bread: '0.4', milk: '0' },
  replacementSaleId: '',
  reason: ' defeito ',
  ...changes,
});

describe('buildReturnRequest', () => {
  it('a partial return sends the items above 0 as numbers, with a trimmed reason', () => {
    expect(buildReturnRequest(sold, form({ quantities: { coffee: '1', bread: '0', milk: '' } }))).toEqual({
      request: { type: 'RETURN', refundMethod: 'STORE_CREDIT', reason: 'defeito', items: [{ saleItemId: 'coffee', quantity: 1 }] },
    });
  });

  it('keeps the request fields in the order the ERP reads them', () => {
    const built = buildReturnRequest(sold, form({ type: 'EXCHANGE', replacementSaleId: 'sale-2' }));
    expect('request' in built && Object.keys(built.request)).toEqual(['type', 'refundMethod', 'replacementSaleId', 'reason', 'items']);
  });

  it('an exchange carries its replacement and no refund', () => {
    const built = buildReturnRequest(sold, form({ type: 'EXCHANGE', replacementSaleId: 'sale-2' }));
    expect(built).toMatchObject({ request: { type: 'EXCHANGE', refundMethod: 'NONE', replacementSaleId: 'sale-2' } });
  });

  it('a return never carries a replacement chosen before switching the type', () => {
    const built = buildReturnRequest(sold, form({ replacementSaleId: 'sale-2' }));
    expect('request' in built && 'replacementSaleId' in built.request).toBe(false);
  });

  it('an item returned whole is not sent, whatever its field holds', () => {
    const built = buildReturnRequest(sold, form({ quantities: { coffee: '0', bread: '0', milk: '2' } }));
    expect(built).toEqual({ error: NO_RETURN_ITEMS });
  });

  it('a second return of a line offers only the rest', () => {
    expect(buildReturnRequest(sold, form({ quantities: { coffee: '2.000001' } }))).toEqual({
      error: 'Quantidade inválida para Café: informe de 0 a 2.',
    });
    expect(buildReturnRequest(sold, form({ quantities: { bread: '0.4' } }))).toMatchObject({
      request: { items: [{ saleItemId: 'bread', quantity: 0.4 }] },
    });
  });

  it.each<{ changes: Partial<ReturnFormValues>; error: string }>([
    { changes: { quantities: { coffee: '-1' } }, error: 'Quantidade inválida para Café: informe de 0 a 2.' },
    { changes: { quantities: { bread: '0.0000001' } }, error: 'Quantidade inválida para Pão: informe de 0 a 0.4.' },
    { changes: { quantities: { coffee: 'dois' } }, error: 'Quantidade inválida para Café: informe de 0 a 2.' },
    { changes: { reason: 'ok' }, error: REASON_TOO_SHORT },
    { changes: { type: 'EXCHANGE' }, error: NO_REPLACEMENT },
    { changes: { quantities: {} }, error: NO_RETURN_ITEMS },
  ])('refuses $changes', ({ changes, error }) => {
    expect(buildReturnRequest(sold, form(changes))).toEqual({ error });
  });

  it('counts the reason\'s length before trimming, as the form does', () => {
    expect(buildReturnRequest(sold, form({ reason: ' a ' }))).toMatchObject({ request: { reason: 'a' } });
  });
});

describe('replacementCandidates', () => {
  const history = [
    sold,
    testSale({ id: 'same-customer', customer: { id: 'c1', name: 'Bruno' } }),
    testSale({ id: 'other-customer', customer: { id: 'c2', name: 'Carla' } }),
    testSale({ id: 'anonymous' }),
    testSale({ id: 'open', status: 'DRAFT', customer: { id: 'c1', name: 'Bruno' } }),
  ];

  it('offers finished sales of the same customer, never the sale itself', () => {
    expect(replacementCandidates(history, sold).map((sale) => sale.id)).toEqual(['same-customer']);
  });

  it('offers every other finished sale when the sale has no customer', () => {
    const anonymous = history[3];
    expect(replacementCandidates(history, anonymous).map((sale) => sale.id)).toEqual(['sale-1', 'same-customer', 'other-customer']);
  });
});
