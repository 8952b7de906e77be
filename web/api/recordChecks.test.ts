import { describe, expect, it } from 'vitest';
import { createSeed, openCashSession, snapshotOf, TERMINAL_ID } from '../test/fake-erp/seed.mjs';
import { decimal, flag, listOf, objectWith, optional, text, type Check } from './recordChecks';
import {
  isAuthResponse,
  isCashSession,
  isPosContext,
  isProduct,
  isSale,
  isSyncEventsResponse,
  isSyncSnapshot,
} from './recordShapes';
import { isTerminalRecord } from '../native/snapshotShapes';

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
const withTerminal = (terminal: unknown) => ({ ...snapshot, context: { ...snapshot?.context, terminal } });

// The benchmarks' sample snapshot (bench/sample/sample_snapshot.hpp), one
// entry of each list: its terminal carries only an id and a name, its
// products a price beside the offline price, its lists members the page
// never reads (inventory, discount approvers).
const benchSample = {
  schemaVersion: 3,
  generatedAt: '2024-05-17T12:00:00.000Z',
  tenantId: 'tenant-0001',
  companyId: 'company-0001',
  businessUnitId: 'unit-0001',
  terminalId: 'terminal-0001',
  permissions: ['sale.create', 'sale.discount', 'sync.reprocess'],
  context: { terminal: { id: 'terminal-0001', name: 'Caixa 01' } },
  currentCash: null,
  policy: {
    enabled: true,
    allowCashOpen: true,
    allowCashMovements: true,
    maxOfflineHours: 72,
    maxOfflineDiscountPct: 10,
    allowedPaymentMethods: ['CASH', 'PIX_MANUAL', 'CARD_MANUAL', 'CARD_TEF', 'VOUCHER'],
  },
  products: [
    {
      id: 'product-000001',
      sku: 'SKU-000001',
      name: 'Arroz Café 000001',
      type: 'SIMPLE',
      baseUnitId: 'UN',
      categoryId: 'category-07',
      active: true,
      price: '12.90',
      offlinePrice: '12.90',
      barcodes: [
        { code: '7890000000000', unitId: 'UN' },
        { code: '7890000000017', unitId: 'CX' },
      ],
      variants: [],
    },
  ],
  inventory: [{ warehouseId: 'warehouse-01', productId: 'product-000001', available: '42', version: 3 }],
  customers: [{ id: 'customer-000001', name: 'Cliente Leite 000001', personType: 'BUSINESS', document: '00012345678', email: 'cliente000001@example.com' }],
  users: [{ id: 'user-0001', email: 'operador001@example.com', name: 'Operador 001' }],
  discountApprovers: [{ id: 'user-0001', name: 'Operador 001', pinHash: 'scrypt$16384$8$1$c2FsdA$aGFzaA' }],
};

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
  ["snapshot: the benchmarks' sample", isSyncSnapshot, benchSample, true],
  ['snapshot: its terminal without a status, an id or a name', isSyncSnapshot, withTerminal({ printerProfileManaged: true, printerWidth: 58 }), true],
  ['snapshot: its terminal with only the compared fields in other forms', isSyncSnapshot, withTerminal({ printerProfileManaged: 'yes', printerWidth: '80', printerName: 7 }), true],
  ['snapshot: its terminal with a printer mode that is no text', isSyncSnapshot, withTerminal({ printerProfileManaged: true, printerMode: 1 }), false],
  ['snapshot: its terminal with copies that are no number', isSyncSnapshot, withTerminal({ printCopies: '2' }), false],
  ['snapshot: its terminal with an automatic print that is no flag', isSyncSnapshot, withTerminal({ autoPrintFiscal: 'true' }), false],
  ['snapshot: its terminal no record', isSyncSnapshot, withTerminal('terminal-1'), false],
  ['snapshot: a warehouse without an id', isSyncSnapshot, { ...snapshot, context: { warehouses: [{ name: 'Depósito' }] } }, false],
  ['snapshot: an open cash session without an id', isSyncSnapshot, { ...snapshot, currentCash: { status: 'OPEN' } }, false],
  ['snapshot: a product without an id', isSyncSnapshot, { ...snapshot, products: [{ name: 'Pão' }] }, false],
  ['snapshot: a payment method that is no text', isSyncSnapshot, { ...snapshot, policy: { allowedPaymentMethods: ['CASH', 3] } }, false],
  ['snapshot: members the page never reads in any form', isSyncSnapshot, { ...snapshot, inventory: 'none', discountApprovers: { pin: 1 }, schemaVersion: 'x' }, true],
  ["context answer: its terminal is not read, so not checked", isPosContext, { salesChannels: [{ id: 'c' }], warehouses: [], terminal: { status: 1 } }, true],
  ['context answer: a sales channel without an id', isPosContext, { salesChannels: [{ name: 'Loja' }] }, false],
  ['verdicts: without a results list', isSyncEventsResponse, {}, true],
  ['verdicts: entries naming no event are left to the engine', isSyncEventsResponse, { results: [null, { status: 'APPLIED' }] }, true],
  ['verdicts: an entry naming an event without a status', isSyncEventsResponse, { results: [{ eventId: 'event-1' }] }, false],
];

describe('record checks', () => {
  it.each(cases)('%s', (_name, check, value, passes) => {
    expect(check(value)).toBe(passes);
  });
});
