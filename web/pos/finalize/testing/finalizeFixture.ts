// Test support: a signed-in ERP client on the fake ERP with an open cash
// session and a sale, and the counter's real store and context over it with
// a counting card terminal, a printer and a drawer. Used by the flow and
// component tests only.

import { vi } from 'vitest';
import { CentralApiClient, requireRecord } from '../../../api/centralApiClient';
import type { CashSession, Sale } from '../../../api/records';
import type { SnapshotHeader, SyncSnapshot } from '../../../native/snapshotRecords';
import { SimulatedCashDrawer, SimulatedTef, SimulatedThermalPrinter } from '../../../devices';
import type { TefPort } from '../../../devices';
import { startFakeErp, type FakeErp } from '../../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID, createSeed, snapshotOf } from '../../../test/fake-erp/seed.mjs';
import { counterFixture, type CounterFixture, type CounterFixtureOptions } from '../../workspace/testing/counterFixture';

export const DEVICE = {
  deviceId: '0123456789abcdef0123456789abcdef',
  installationId: 'fedcba9876543210fedcba9876543210',
  createdAt: '2026-01-01 00:00:00',
};

export interface SaleOnErp {
  erp: FakeErp;
  api: CentralApiClient;
  cashSession: CashSession;
  sale: Sale;
}

/** The fake ERP with an open cash session and a sale of two coffees (37.80). */
export async function saleOnFakeErp(): Promise<SaleOnErp> {
  const erp = await startFakeErp();
  const api = new CentralApiClient(erp.baseUrl, DEVICE);
  await api.login(OPERATOR.email, OPERATOR.password);
  const cashSession = requireRecord(await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' }));
  const created = requireRecord(await api.createSale({ id: 'sale-e2e-1', terminalId: TERMINAL_ID, cashSessionId: cashSession.id, idempotencyKey: 'k2' }));
  await api.addSaleItem(created.id, { productId: 'product-1', unitId: 'unit-un', quantity: 1 });
  const sale = requireRecord(await api.addSaleItem(created.id, { productId: 'product-1', unitId: 'unit-un', quantity: 1 }));
  return { erp, api, cashSession, sale };
}

/** A card terminal that counts its charges. */
export function countingTef(base: TefPort = new SimulatedTef(() => 1_765_000_012_345)) {
  const authorize = vi.fn(base.authorize.bind(base));
  return { tef: { ...base, health: () => base.health(), cancel: (id: string) => base.cancel(id), disconnect: () => base.disconnect(), authorize } as TefPort, authorize };
}

/** The header of a whole snapshot, as the offline catalogue hands it to the page: its members without the products, and their count. */
export function snapshotHeaderOf(snapshot: SyncSnapshot): SnapshotHeader {
  const { products, ...fields } = snapshot;
  return { ...fields, productCount: Array.isArray(products) ? products.length : 0 };
}

/** The fake ERP's offline snapshot of the terminal, generated at the given time. */
export function offlineSnapshot(generatedAt = new Date().toISOString()): SnapshotHeader {
  return { ...snapshotHeaderOf(snapshotOf(createSeed(), TERMINAL_ID) as unknown as SyncSnapshot), generatedAt };
}

export interface PaymentFixture extends CounterFixture {
  printer: SimulatedThermalPrinter;
  drawer: SimulatedCashDrawer;
  /** The counting card terminal's charges. */
  authorize: ReturnType<typeof countingTef>['authorize'];
  /** How often the counter's lists were loaded again from the ERP. */
  reloads: () => number;
}

/**
 * The counter over the fake ERP with its sale on the screen and the cash
 * session open, printing and opening the drawer after a sale, with the
 * channel and warehouse of the terminal's context.
 */
export function paymentFixture(erp: SaleOnErp, options: CounterFixtureOptions = {}): PaymentFixture {
  const printer = new SimulatedThermalPrinter();
  const drawer = new SimulatedCashDrawer();
  const counting = countingTef();
  const fixture = counterFixture(erp.api, {
    sale: erp.sale,
    cashSession: erp.cashSession,
    posContext: { salesChannels: [{ id: 'channel-pos' }], warehouses: [{ id: 'warehouse-1', name: 'Depósito principal' }] },
    now: () => new Date(),
    deviceId: DEVICE.deviceId,
    ...options,
    devices: { tef: counting.tef, thermalPrinter: printer, cashDrawer: drawer, ...options.devices },
    configuration: { printCopies: 1, autoPrintNonFiscal: true, autoPrintFiscal: true, openDrawerOnCash: true, tefMode: 'SIMULATED', ...options.configuration },
  });
  const reloads = () => erp.erp.requestsTo('GET', `/pos/context/${TERMINAL_ID}`).length;
  return { ...fixture, printer, drawer, authorize: counting.authorize, reloads };
}
