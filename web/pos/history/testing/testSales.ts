// Small sale records for the history's tests.

import type { Sale, SaleItem } from '../../../api/records';

export function testItem(fields: Partial<SaleItem> & Pick<SaleItem, 'id'>): SaleItem {
  return {
    productId: `product-${fields.id}`,
    unitId: 'unit-un',
    sku: 'SKU1',
    name: 'Produto',
    quantity: '1',
    originalUnitPrice: '10.00',
    unitPrice: '10.00',
    originalTotal: '10.00',
    discountTotal: '0.00',
    finalTotal: '10.00',
    ...fields,
  };
}

export function testSale(fields: Partial<Sale> & Pick<Sale, 'id'>): Sale {
  return {
    number: fields.id,
    status: 'FINALIZED',
    originalSubtotal: '10.00',
    promotionDiscount: '0.00',
    manualDiscount: '0.00',
    total: '10.00',
    changeAmount: '0.00',
    createdAt: '2026-03-01T13:05:00.000Z',
    sellers: [],
    items: [testItem({ id: `${fields.id}-item` })],
    discounts: [],
    payments: [],
    ...fields,
  };
}
