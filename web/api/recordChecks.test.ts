import { describe, expect, it } from 'vitest';
import { createSeed, openCashSession, snapshotOf, TERMINAL_ID } from '../test/fake-erp/seed.mjs';
import { decimal, flag, listOf, objectWith, optional, text, type Check } from './recordChecks';
import {
  isAuthResponse,
  isCashSession,
  isProduct,
  isSale,
  isSyncEventsResponse,
  isSyncSnapshot,
  isTerminalRecord,
} from './recordShapes';

// A sale as the fake ERP answers it once a coffee is on it.
const sale = {
  id: 'sale-1',
  number: '1001',
  status: 'DRAFT',
  originalSubtotal: '18.90',
  promotionDiscount: '0.00',
  manualDiscount: '0.00',
  total: '18.90',
  changeAmount: '0.00',
  createdAt: '2026-03-01T13:05:00.000Z',
  sellers: [],
  items: [{ id: 'item-1', productId: 'product-1', unitId: 'unit-un', sku: 'CAF500', name: 'Café', quantity: '1', unitPrice: '18.90', finalTotal: '18.90' }],
  discounts: [],
  payments: [],
};
const withSale = (fields: Record<string, unknown>) => ({ ...sale, ...fields });
const snapshot = snapshotOf(createSeed(), TERMINAL_ID);

const cases: [string, Check<unknown>, unknown, boolean][] = [
  ['text: a text', text, '', true],
  ['text: a number', text, 1001, false],
  ['decimal: a decimal text', decimal, '18.90', true],
  ['decimal: a JSON number', decimal, 2.5, true],
  ['decimal: an object', decimal, { amount: '1' }, false],
  ['flag: false', flag, false, true],
  ['flag: the text "true"', flag, 'true', false],
  ['optional: absent', optional(text), undefined, true],
  ['optional: null', optional(text), null, true],
  ['optional: present of the wrong kind', optional(text), 3, false],
  ['list: every entry passes', listOf(text), ['a', 'b'], true],
  ['list: the empty list', listOf(text), [], true],
  ['list: one entry fails', listOf(text), ['a', 1], false],
  ['list: not a list', listOf(text), { 0: 'a' }, false],
  ['object: fields it does not name pass', objectWith<{ id: string }>({ id: text }), { id: 'x', extra: { any: 1 } }, true],
  ['object: a named field missing', objectWith<{ id: string }>({ id: text }), { other: 'x' }, false],
  ['object: a list', objectWith<{ id: string }>({}), [], false],
  ['object: null', objectWith<{ id: string }>({}), null, false],

  ['sale: as the ERP answers it', isSale, sale, true],
  ['sale: the number as a JSON number', isSale, withSale({ number: 1001 }), false],
  ['sale: the number as an object', isSale, withSale({ number: { value: '1001' } }), false],
  ['sale: without a number', isSale, withSale({ number: undefined }), true],
  ['sale: without items', isSale, withSale({ items: undefined }), false],
  ['sale: an item without an id', isSale, withSale({ items: [{ name: 'Café' }] }), false],
  ['sale: an item whose name is an object', isSale, withSale({ items: [{ id: 'i', name: { pt: 'Café' } }] }), false],
  ['sale: a total that is no decimal', isSale, withSale({ total: { cents: 1890 } }), false],
  ['sale: payments without ids, no customer', isSale, withSale({ payments: [{ method: 'PIX_MANUAL', amount: '18.90' }], customer: null }), true],
  ['sale: a customer without an id', isSale, withSale({ customer: { name: 'Bruno' } }), false],
  ['sale: without a status', isSale, withSale({ status: undefined }), false],
  ['cash session: only an id', isCashSession, { id: 'cash-1' }, true],
  ['cash session: as the fake ERP opens it', isCashSession, openCashSession('cash-1'), true],
  ['cash session: an opening amount that is no decimal', isCashSession, { ...openCashSession('cash-1'), openingAmount: true }, false],
  ['product: a JSON-number price and no variants', isProduct, { id: 'p', name: 'Pão', suggestedPrice: 2.5 }, true],
  ['product: a barcode that is no text', isProduct, { id: 'p', barcodes: [{ code: 7890000000017 }] }, false],
  ['terminal: without a status', isTerminalRecord, { id: 't', name: 'Caixa 1' }, false],
  ['sign-in: a user without a tenant (the sign-in says so itself)', isAuthResponse, { accessToken: 'a', user: { id: 'u' } }, true],
  ['sign-in: no user', isAuthResponse, { accessToken: 'a' }, false],
  ['snapshot: as the fake ERP builds it', isSyncSnapshot, snapshot, true],
  ['snapshot: products that are no list', isSyncSnapshot, { ...snapshot, products: { count: 2 } }, false],
  ['snapshot: a seller whose name is an object', isSyncSnapshot, { ...snapshot, users: [{ id: 'u', name: { first: 'Ana' } }] }, false],
  ['verdicts: without a results list', isSyncEventsResponse, {}, true],
  ['verdicts: entries naming no event are left to the engine', isSyncEventsResponse, { results: [null, { status: 'APPLIED' }] }, true],
  ['verdicts: an entry naming an event without a status', isSyncEventsResponse, { results: [{ eventId: 'event-1' }] }, false],
];

describe('record checks', () => {
  it.each(cases)('%s', (_name, check, value, passes) => {
    expect(check(value)).toBe(passes);
  });
});
