import { describe, expect, it } from 'vitest';
import { toMicros } from '../../api/decimal';
import type { Product, Sale, SaleItem } from '../../api/records';
import {
  addLocalLine,
  changeLocalQuantity,
  createLocalLine,
  createLocalSale,
  localSaleNumber,
  offlinePrice,
  recomputeSale,
} from './localSale';

let counter = 0;
const newId = () => `id-${++counter}`;

const product = (fields: Partial<Product> = {}): Product => ({
  id: 'p1',
  name: 'Refrigerante',
  sku: 'REF1',
  suggestedPrice: '1.50',
  offlinePrice: '1.10',
  baseUnitId: 'UN',
  ...fields,
});

/** A local sale of lines priced in reais. */
function saleWith(...lines: { price: number; manual?: number; product?: Product; variantId?: string }[]): Sale {
  let sale = createLocalSale(new Date('2026-03-01T10:00:00.000Z'), newId);
  for (const line of lines) {
    const chosen = line.product ?? product();
    const variant = line.variantId === undefined ? undefined : { id: line.variantId, name: 'Variação', sku: 'V' };
    sale = addLocalLine(sale, createLocalLine({ product: chosen, variant, price: toMicros(line.price) ?? 0, manualPrice: line.manual, cashSession: undefined }, newId));
  }
  return sale;
}

describe('the local sale', () => {
  it('is numbered "OFF-" and the time in upper-case base 36', () => {
    const sale = createLocalSale(new Date(36 ** 7 + 35), newId);
    expect(sale.number).toBe('OFF-1000000Z');
    expect(localSaleNumber(Date.UTC(2026, 0, 1))).toMatch(/^OFF-[0-9A-Z]{8}$/);
    expect(sale).toMatchObject({ status: 'DRAFT', originalSubtotal: '0', total: '0', items: [], payments: [] });
  });

  it('gives two sales started in the same millisecond the same number and different ids', () => {
    const at = new Date();
    const [first, second] = [createLocalSale(at, newId), createLocalSale(at, newId)];
    expect(first.number).toBe(second.number);
    expect(first.id).not.toBe(second.id);
  });

  it('forms line totals and sums in whole cents, written in the shortest form', () => {
    let sale = saleWith({ price: 1.1 });
    sale = changeLocalQuantity(sale, sale.items[0].id, 3);
    expect(sale.items[0]).toMatchObject({ quantity: '3', finalTotal: '3.3', originalTotal: '3.3' });
    expect(sale.originalSubtotal).toBe('3.3');
    expect(sale.total).toBe('3.3');

    const many = saleWith({ price: 0.1 }, { price: 0.2, product: product({ id: 'p2' }) });
    expect(many.originalSubtotal).toBe('0.3');
    expect(saleWith({ price: 12.5 }).total).toBe('12.5');
  });

  it('rounds a line total half-up to the cent', () => {
    const sale = recomputeSale({ ...saleWith(), items: [line({ unitPrice: '0.335', originalUnitPrice: '0.335', quantity: '3' })] });
    expect(sale.items[0].finalTotal).toBe('1.01');
    expect(sale.total).toBe('1.01');
  });

  it('merges the same product, variant and typed price into one line', () => {
    const twice = saleWith({ price: 1.1 }, { price: 1.1 });
    expect(twice.items).toHaveLength(1);
    expect(twice.items[0].quantity).toBe('2');
    expect(twice.total).toBe('2.2');

    expect(saleWith({ price: 1.1 }, { price: 5, manual: 5 }).items).toHaveLength(2);
    expect(saleWith({ price: 5, manual: 5 }, { price: 5, manual: 5 }).items).toHaveLength(1);
    expect(saleWith({ price: 1.1, variantId: 'v1' }, { price: 1.1, variantId: 'v2' }).items).toHaveLength(2);
  });

  it('never lets a quantity fall below 1, and removing the last line leaves an empty sale', () => {
    const sale = saleWith({ price: 2 });
    expect(changeLocalQuantity(sale, sale.items[0].id, 0).items[0].quantity).toBe('1');
    const empty = changeLocalQuantity(sale, sale.items[0].id, undefined);
    expect(empty.items).toEqual([]);
    expect(empty.total).toBe('0');
  });

  it('keeps a manual discount as an amount, never taking the total below zero', () => {
    const sale = { ...saleWith({ price: 10 }, { price: 5, product: product({ id: 'p2' }) }), manualDiscount: '7' };
    expect(recomputeSale(sale).total).toBe('8');
    const smaller = changeLocalQuantity(sale, sale.items[0].id, undefined);
    expect(smaller.total).toBe('0');
    expect(smaller.manualDiscount).toBe('7');
  });
});

function line(fields: Partial<SaleItem>): SaleItem {
  return {
    id: 'line-1',
    productId: 'p1',
    unitId: 'UN',
    sku: 'REF1',
    name: 'Refrigerante',
    quantity: '1',
    originalUnitPrice: '10',
    unitPrice: '10',
    originalTotal: '10',
    discountTotal: '0',
    finalTotal: '10',
    ...fields,
  };
}

describe('an ERP sale continued offline', () => {
  const erpSale = (fields: Partial<Sale>): Sale => ({
    ...createLocalSale(new Date(), newId),
    number: '1042',
    items: [line({ quantity: '2', originalUnitPrice: '10.00', unitPrice: '10.00', originalTotal: '20.00', finalTotal: '20.00' })],
    originalSubtotal: '20.00',
    promotionDiscount: '3.00',
    manualDiscount: '0.00',
    total: '17.00',
    ...fields,
  });

  it.each([
    ['no discounts', { promotionDiscount: '0', manualDiscount: '0' }, '30', '30'],
    ['a promotion', {}, '30', '27'],
    ['a promotion and a manual discount', { manualDiscount: '2.50' }, '30', '24.5'],
    ['discounts above the subtotal', { promotionDiscount: '20', manualDiscount: '15' }, '30', '0'],
  ])('keeps %s when a unit is added', (_name, fields, subtotal, total) => {
    const sale = erpSale(fields);
    const changed = changeLocalQuantity(sale, 'line-1', 3);
    expect(changed.originalSubtotal).toBe(subtotal);
    expect(changed.total).toBe(total);
  });

  it('sums original line totals as the subtotal', () => {
    const sale = erpSale({ items: [line({ originalUnitPrice: '12', unitPrice: '10', quantity: '2' })], promotionDiscount: '4' });
    const changed = recomputeSale(sale);
    expect(changed.items[0]).toMatchObject({ originalTotal: '24', finalTotal: '20' });
    expect(changed.originalSubtotal).toBe('24');
    expect(changed.total).toBe('20');
  });
});

describe('offlinePrice', () => {
  it.each([
    ['the typed price first', product(), { id: 'v', name: 'V', suggestedPrice: '9' }, 4.25, 4.25],
    ['then the variant', product(), { id: 'v', name: 'V', suggestedPrice: '9' }, undefined, 9],
    ['a variant without a price: the offline price', product(), { id: 'v', name: 'V' }, undefined, 1.1],
    ['then the suggested price', product({ offlinePrice: null }), undefined, undefined, 1.5],
    ['a number from the ERP', product({ offlinePrice: 2.75 }), undefined, undefined, 2.75],
    ['nothing: zero', product({ offlinePrice: undefined, suggestedPrice: undefined as unknown as string }), undefined, undefined, 0],
    ['zero is a price', product({ offlinePrice: '0' }), undefined, undefined, 0],
    ['a price finer than a cent', product({ offlinePrice: '1.234' }), undefined, undefined, 1.234],
  ])('%s', (_name, chosen, variant, manual, price) => {
    expect(offlinePrice(chosen, variant, manual)).toBe(toMicros(price));
  });

  it.each([['-1'], ['abc'], ['-0.0000001']])('refuses the price %j', (price) => {
    expect(() => offlinePrice(product({ offlinePrice: price }), undefined, undefined)).toThrow('Preço local inválido');
  });
});
