import { describe, expect, it } from 'vitest';
import { filterSales, summarizeSales } from './historyFilter';
import { testSale } from './testing/testSales';

const sales = [
  testSale({ id: 'a', number: '1234', status: 'FINALIZED', total: '10.10' }),
  testSale({ id: 'b', number: '77', status: 'DRAFT', customer: { id: 'c1', name: 'Loja 123 Ltda' } }),
  testSale({ id: 'c', number: '88', status: 'SUSPENDED', customer: { id: 'c2', name: 'ÉRICA ÁVILA' }, total: 5 }),
  testSale({ id: 'd', number: '99', status: 'CANCELLED', total: '40.00' }),
  testSale({ id: 'e', number: '100', status: 'FINALIZED', customer: { id: 'c2', name: 'ÉRICA ÁVILA' }, total: '0.20' }),
  testSale({ id: 'f', number: '101', status: 'PRE_SALE', total: '3.00' }),
];

describe('filterSales', () => {
  it.each([
    { search: '', status: '', ids: ['a', 'b', 'c', 'd', 'e', 'f'] },
    { search: '  123 ', status: '', ids: ['a', 'b'] },
    { search: 'érica á', status: '', ids: ['c', 'e'] },
    { search: 'ÉRICA', status: 'FINALIZED', ids: ['e'] },
    { search: '', status: 'CANCELLED', ids: ['d'] },
    { search: '88 érica', status: '', ids: ['c'] },
    { search: 'erica', status: '', ids: [] },
    { search: '', status: 'PRE_SALE', ids: ['f'] },
  ])('"$search" with status "$status" shows $ids', ({ search, status, ids }) => {
    expect(filterSales(sales, search, status).map((sale) => sale.id)).toEqual(ids);
  });

  it('a sale without a number or customer still takes part', () => {
    const odd = testSale({ id: 'x', number: '', customer: null });
    expect(filterSales([odd], ' ', '')).toEqual([odd]);
  });
});

describe('summarizeSales', () => {
  it.each([
    { status: '', finalizedCount: 2, finalizedTotal: 1030, openCount: 3 },
    { status: 'CANCELLED', finalizedCount: 0, finalizedTotal: 0, openCount: 0 },
    { status: 'SUSPENDED', finalizedCount: 0, finalizedTotal: 0, openCount: 1 },
  ])('status "$status"', ({ status, ...figures }) => {
    expect(summarizeSales(filterSales(sales, '', status))).toEqual(figures);
  });

  it('adds the totals as cents, not as floating point or text', () => {
    const tenths = Array.from({ length: 10 }, (_, index) => testSale({ id: `t${index}`, total: '0.10' }));
    expect(summarizeSales([...tenths, testSale({ id: 'n', total: 0.2 })]).finalizedTotal).toBe(120);
  });
});
