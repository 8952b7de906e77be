import { afterEach, describe, expect, it } from 'vitest';
import type { CashSession, Sale } from '../../api/records';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import { localStore } from '../../native/localStore';
import { newPaymentRow, type PaymentRow } from '../payment/paymentRow';
import { enqueueOfflineEvent } from './offlineEvent';
import {
  cashMovementPayload,
  cashOpenedPayload,
  finishedLocalSale,
  localCashSession,
  paymentInput,
  saleCompletedPayload,
} from './payloads';

const session: CashSession = {
  id: 'cash-1',
  status: 'OPEN',
  openingAmount: '0',
  openedAt: '2026-12-16T10:00:00.000Z',
  cashRegister: { id: 'local-terminal-1', name: 'Caixa offline', defaultWarehouseId: 'warehouse-1' },
};

const sale: Sale = {
  id: 'sale-1',
  number: 'OFF-MJ0ABC12',
  status: 'DRAFT',
  originalSubtotal: '200',
  promotionDiscount: '0',
  manualDiscount: '10',
  total: '190',
  changeAmount: '0',
  createdAt: '2026-12-16T10:05:00.000Z',
  sellers: [],
  items: [
    {
      id: 'line-1',
      productId: 'product-1',
      unitId: 'unit-un',
      warehouseId: 'warehouse-1',
      sku: 'CAF500',
      name: 'Café torrado 500 g',
      quantity: '2',
      originalUnitPrice: '100',
      unitPrice: '100',
      originalTotal: '200',
      discountTotal: '0',
      finalTotal: '200',
    },
    {
      id: 'line-2',
      productId: 'product-2',
      variantId: null,
      unitId: 'unit-kg',
      sku: 'PQ001',
      name: 'Pão de queijo',
      quantity: '1',
      originalUnitPrice: '0',
      manualUnitPrice: '0',
      unitPrice: '0',
      originalTotal: '0',
      discountTotal: '0',
      finalTotal: '0',
    },
  ],
  discounts: [
    {
      id: 'discount-1',
      type: 'MANUAL_AMOUNT',
      description: 'Cliente fiel',
      amount: '10',
      authorizationId: 'auth-1',
      authorizedById: 'manager-1',
      authorizedByName: 'Gerente',
    },
  ],
  payments: [],
};

const rows: PaymentRow[] = [
  { ...newPaymentRow('row-cash', 'CASH', '100.00'), tenderedAmount: '' },
  { ...newPaymentRow('row-change', 'CASH', '50.00'), tenderedAmount: '70' },
  {
    ...newPaymentRow('row-tef', 'CARD_TEF', '30.00'),
    reference: 'TX-9',
    metadata: { numero_autorizacao: 'A1', modalidade: 'CREDIT', source: 'TEF' },
  },
  {
    ...newPaymentRow('row-manual', 'CARD_MANUAL', '10.00'),
    cardType: 'DEBIT',
    cardBrand: 'ELO',
    metadata: { modalidade: 'DEBIT', bandeira_operadora: 'ELO', source: 'MANUAL' },
  },
];

describe('offline payloads, as exact JSON', () => {
  it('a completed sale without customer or seller, with a PIN-approved discount', () => {
    const payload = saleCompletedPayload({
      sale,
      rows,
      cashSession: session,
      posContext: { salesChannels: [{ id: 'channel-pos' }], warehouses: [] },
      priceCapturedAt: '2026-12-16T09:00:00.000Z',
      issueFiscal: true,
    });
    expect(JSON.stringify(payload)).toBe(
      JSON.stringify({
        saleId: 'sale-1',
        cashSessionId: 'cash-1',
        salesChannelId: 'channel-pos',
        sellerIds: [],
        number: 'OFF-MJ0ABC12',
        currency: 'BRL',
        originalSubtotal: 200,
        promotionDiscount: 0,
        manualDiscount: 10,
        total: 190,
        priceCapturedAt: '2026-12-16T09:00:00.000Z',
        items: [
          {
            id: 'line-1',
            productId: 'product-1',
            unitId: 'unit-un',
            warehouseId: 'warehouse-1',
            sku: 'CAF500',
            name: 'Café torrado 500 g',
            quantity: 2,
            originalUnitPrice: 100,
            unitPrice: 100,
            originalTotal: 200,
            discountTotal: 0,
            finalTotal: 200,
          },
          {
            id: 'line-2',
            productId: 'product-2',
            unitId: 'unit-kg',
            sku: 'PQ001',
            name: 'Pão de queijo',
            quantity: 1,
            originalUnitPrice: 0,
            manualUnitPrice: 0,
            unitPrice: 0,
            originalTotal: 0,
            discountTotal: 0,
            finalTotal: 0,
            warehouseId: 'warehouse-1',
          },
        ],
        payments: [
          { method: 'CASH', amount: 100, tenderedAmount: 100, idempotencyKey: 'row-cash' },
          { method: 'CASH', amount: 50, tenderedAmount: 70, idempotencyKey: 'row-change' },
          {
            method: 'CARD_TEF',
            amount: 30,
            reference: 'TX-9',
            metadata: { numero_autorizacao: 'A1', modalidade: 'CREDIT', source: 'TEF' },
            idempotencyKey: 'row-tef',
          },
          {
            method: 'CARD_MANUAL',
            amount: 10,
            metadata: { modalidade: 'DEBIT', bandeira_operadora: 'ELO', source: 'MANUAL' },
            idempotencyKey: 'row-manual',
          },
        ],
        discountAuthorization: { id: 'auth-1', authorizedById: 'manager-1', requestedValue: 5, reason: 'Cliente fiel' },
        issueFiscal: true,
      }),
    );
  });

  it('a customer and a seller are named; an item without warehouse takes the register default', () => {
    const payload = saleCompletedPayload({
      sale: {
        ...sale,
        originalSubtotal: '0',
        customer: { id: 'customer-1', name: 'Bruno' },
        sellers: [{ seller: { id: 'user-1', name: 'Ana' } }],
      },
      rows: [],
      cashSession: undefined,
      posContext: undefined,
      priceCapturedAt: 'x',
      issueFiscal: false,
    });
    expect(payload.customerId).toBe('customer-1');
    expect(payload.sellerIds).toEqual(['user-1']);
    expect('cashSessionId' in payload || 'salesChannelId' in payload).toBe(false);
    expect(payload.discountAuthorization?.requestedValue).toBe(0);
    expect('warehouseId' in payload.items[1]).toBe(false);
  });

  it.each([
    ['a fractional quantity', { quantity: '1.5' }, { quantity: 1.5 }],
    ['a quantity to the millionth', { quantity: '0.000001' }, { quantity: 0.000001 }],
    ['a quantity as a JSON number', { quantity: 0.75 }, { quantity: 0.75 }],
    ['a unit price finer than a cent', { originalUnitPrice: '1.234', unitPrice: '1.234' }, { originalUnitPrice: 1.234, unitPrice: 1.234 }],
    ['amounts written with trailing zeros', { finalTotal: '18.90', discountTotal: '0.50' }, { finalTotal: 18.9, discountTotal: 0.5 }],
    ['an exponent text', { quantity: '1e3', originalTotal: '2.5E1' }, { quantity: 1000, originalTotal: 25 }],
    ['a typed price as a number', { manualUnitPrice: 12.5 }, { manualUnitPrice: 12.5 }],
    ['an unreadable typed price, left out', { manualUnitPrice: 'abc' }, { manualUnitPrice: undefined }],
    ['an unreadable amount, counted 0', { finalTotal: '' }, { finalTotal: 0 }],
  ])('an item with %s goes as the JSON number the ERP reads', (_name, fields, sent) => {
    const payload = saleCompletedPayload({
      sale: { ...sale, items: [{ ...sale.items[0], ...fields }] },
      rows: [],
      cashSession: session,
      posContext: undefined,
      priceCapturedAt: 'x',
      issueFiscal: false,
    });
    const item = JSON.parse(JSON.stringify(payload.items[0])) as Record<string, unknown>;
    expect(item).toMatchObject(Object.fromEntries(Object.entries(sent).filter(([, value]) => value !== undefined)));
    for (const [field, value] of Object.entries(sent)) if (value === undefined) expect(field in item).toBe(false);
  });

  it.each([
    ['12.5', '12.5'],
    ['12.50', '12.5'],
    ['0.10', '0.1'],
    ['1e3', '1000'],
    ['1234567.89', '1234567.89'],
  ])('a typed amount %j goes as %s', (typed, sent) => {
    expect(JSON.stringify(cashMovementPayload('c', typed, null))).toBe(`{"cashSessionId":"c","amount":${sent}}`);
    expect(JSON.stringify(cashOpenedPayload('c', 'w', typed))).toBe(`{"cashSessionId":"c","warehouseId":"w","openingAmount":${sent}}`);
  });

  it('cash opening and movements', () => {
    expect(JSON.stringify(cashOpenedPayload('c', 'w', '0.00'))).toBe('{"cashSessionId":"c","warehouseId":"w","openingAmount":0}');
    expect(JSON.stringify(cashMovementPayload('c', '12.5', null))).toBe('{"cashSessionId":"c","amount":12.5}');
    expect(JSON.stringify(cashMovementPayload('c', '12.5', ''))).toBe('{"cashSessionId":"c","amount":12.5,"reason":""}');
    expect(
      localCashSession({ id: 'c', terminalId: 'terminal-1', userId: 'user-1', warehouseId: 'w', openingAmount: '0.00', openedAt: 't' }),
    ).toEqual({
      id: 'c',
      status: 'OPEN',
      openingAmount: '0',
      openedAt: 't',
      operator: { id: 'user-1', name: 'Operador offline' },
      cashRegister: { id: 'local-terminal-1', name: 'Caixa offline', defaultWarehouseId: 'w' },
      movements: [],
    });
  });

  it('the finished local sale records the change in cents, an empty tendered text giving none', () => {
    const finished = finishedLocalSale(
      sale,
      [rows[0], { ...newPaymentRow('r', 'CASH', '9.90'), tenderedAmount: '10.00' }, rows[2]],
      '2026-12-16T10:06:00.000Z',
    );
    expect(finished).toMatchObject({ status: 'FINALIZED', changeAmount: '0.1', finalizedAt: '2026-12-16T10:06:00.000Z' });
    expect(finished.payments).toEqual([
      { id: 'row-cash', method: 'CASH', amount: '100.00', changeAmount: '0' },
      { id: 'r', method: 'CASH', amount: '9.90', changeAmount: '0.1' },
      { id: 'row-tef', method: 'CARD_TEF', amount: '30.00', reference: 'TX-9', metadata: rows[2].metadata, changeAmount: '0' },
    ]);
    expect(paymentInput({ ...newPaymentRow('p', 'PIX_MANUAL', '5'), tenderedAmount: '9' })).toEqual({
      method: 'PIX_MANUAL',
      amount: 5,
      idempotencyKey: 'p',
    });
  });
});

describe('enqueueOfflineEvent through the browser store', () => {
  afterEach(() => window.localStorage.clear());
  const snapshot = { tenantId: 'tenant-1', companyId: 'company-1', businessUnitId: 'unit-1', terminalId: 'terminal-1' } as SnapshotHeader;
  let ids = 0;
  const context = () => ({
    store: localStore,
    snapshot,
    identity: { userId: 'user-1', deviceId: 'device-1' },
    now: () => new Date('2026-12-16T10:00:00.000Z'),
    newId: () => `id-${(ids += 1)}`,
  });

  it('two equal supplies are two events with their own keys and consecutive sequences', async () => {
    const event = { aggregateType: 'CashSession', aggregateId: 'cash-1', eventType: 'CASH_SUPPLY_RECORDED', payload: { cashSessionId: 'cash-1', amount: 5 } } as const;
    const first = await enqueueOfflineEvent(context(), event);
    const second = await enqueueOfflineEvent(context(), event);
    expect(second).toBe(first + 1);
    const stored = await localStore.getDueSyncEvents();
    expect(stored.map((entry) => [entry.eventId, entry.idempotencyKey])).toEqual([
      ['id-1', 'id-2'],
      ['id-3', 'id-4'],
    ]);
    expect(JSON.stringify(stored[0])).toBe(
      JSON.stringify({
        eventId: 'id-1',
        aggregateType: 'CashSession',
        aggregateId: 'cash-1',
        eventType: 'CASH_SUPPLY_RECORDED',
        payload: { cashSessionId: 'cash-1', amount: 5 },
        tenantId: 'tenant-1',
        companyId: 'company-1',
        businessUnitId: 'unit-1',
        terminalId: 'terminal-1',
        userId: 'user-1',
        deviceId: 'device-1',
        occurredAt: '2026-12-16T10:00:00.000Z',
        createdAt: '2026-12-16T10:00:00.000Z',
        idempotencyKey: 'id-2',
        sequence: first,
        attempts: 0,
        status: 'PENDING',
      }),
    );
  });

  it('refuses without a snapshot', async () => {
    await expect(
      enqueueOfflineEvent({ ...context(), snapshot: undefined }, { aggregateType: 'Sale', aggregateId: 's', eventType: 'SALE_COMPLETED', payload: {} }),
    ).rejects.toThrow('Snapshot offline indisponível');
  });
});
