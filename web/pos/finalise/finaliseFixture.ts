// Test support: a signed-in ERP client on the fake ERP with an open cash
// session and a sale, and a payment context whose screen records what it is
// told. Used by the flow and component tests only.

import { vi } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import type { CashSession, Sale } from '../../api/records';
import type { SyncSnapshot } from '../../api/syncRecords';
import { SimulatedCashDrawer, SimulatedTef, SimulatedThermalPrinter } from '../../devices';
import type { PayerAttempt, TefPort } from '../../devices';
import { localStore } from '../../native/localStore';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, TERMINAL_ID, createSeed, snapshotOf } from '../../test/fake-erp/seed.mjs';
import type { PaymentRow } from '../payment/paymentRow';
import { runOperation } from '../workspace/runOperation';
import type { FinaliseContext } from './finaliseContext';
import type { ConfirmGuard } from './finalizeSale';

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
  const cashSession = await api.openCash({ terminalId: TERMINAL_ID, warehouseId: 'warehouse-1', openingAmount: 0, idempotencyKey: 'k' });
  const created = await api.createSale({ id: 'sale-e2e-1', terminalId: TERMINAL_ID, cashSessionId: cashSession.id, idempotencyKey: 'k2' });
  await api.addSaleItem(created.id, { productId: 'product-1', unitId: 'unit-un', quantity: 1 });
  const sale = await api.addSaleItem(created.id, { productId: 'product-1', unitId: 'unit-un', quantity: 1 });
  return { erp, api, cashSession, sale };
}

/** A card terminal that counts its charges. */
export function countingTef(base: TefPort = new SimulatedTef(() => 1_765_000_012_345)) {
  const authorize = vi.fn(base.authorize.bind(base));
  return { tef: { ...base, health: () => base.health(), cancel: (id: string) => base.cancel(id), disconnect: () => base.disconnect(), authorize } as TefPort, authorize };
}

export interface ScreenRecord {
  errors: string[];
  notices: string[];
  rows: PaymentRow[] | undefined;
  payerLocked: boolean;
  pending: PayerAttempt | null;
  currentSale: Sale | undefined;
  dialogClosed: boolean;
  reloads: number;
  busy: boolean;
  /** The error bar as it stands. */
  error: string;
}

/** The fake ERP's offline snapshot of the terminal, generated at the given time. */
export function offlineSnapshot(generatedAt = new Date().toISOString()): SyncSnapshot {
  return { ...(snapshotOf(createSeed(), TERMINAL_ID) as unknown as SyncSnapshot), generatedAt };
}

export function paymentContext(overrides: Partial<FinaliseContext> & Pick<FinaliseContext, 'api'>): {
  context: FinaliseContext;
  screen: ScreenRecord;
  printer: SimulatedThermalPrinter;
  drawer: SimulatedCashDrawer;
  guard: ConfirmGuard;
} {
  const screen: ScreenRecord = {
    errors: [],
    notices: [],
    rows: undefined,
    payerLocked: false,
    pending: null,
    currentSale: undefined,
    dialogClosed: false,
    reloads: 0,
    busy: false,
    error: '',
  };
  const printer = new SimulatedThermalPrinter();
  const drawer = new SimulatedCashDrawer();
  let ids = 0;
  const guard: ConfirmGuard = { finalizing: false };
  const setError = (text: string) => {
    screen.error = text;
    if (text !== '') screen.errors.push(text);
  };
  const context: FinaliseContext = {
    store: localStore,
    devices: { tef: new SimulatedTef(), thermalPrinter: printer, cashDrawer: drawer },
    configuration: { printCopies: 1, autoPrintNonFiscal: true, autoPrintFiscal: true, openDrawerOnCash: true, tefMode: 'SIMULATED' },
    online: () => true,
    snapshot: () => undefined,
    identity: { userId: 'user-1', deviceId: DEVICE.deviceId },
    companyId: 'company-1',
    cashSession: null,
    posContext: { salesChannels: [{ id: 'channel-pos' }], warehouses: [{ id: 'warehouse-1', name: 'Depósito principal' }] },
    now: () => new Date(),
    newId: () => `id-${(ids += 1)}`,
    readUnsettledPayerAttempt: async () => null,
    run: (task) =>
      runOperation(
        { setBusy: (busy) => (screen.busy = busy), setError, finalizing: () => guard.finalizing },
        task,
      ),
    showError: setError,
    showNotice: (text) => screen.notices.push(text),
    setRows: (rows) => (screen.rows = rows),
    setPayerLocked: (locked) => (screen.payerLocked = locked),
    setPendingPayerAttempt: (attempt) => (screen.pending = attempt),
    setCurrentSale: (sale) => (screen.currentSale = sale),
    closeDialog: () => (screen.dialogClosed = true),
    reload: async () => {
      screen.reloads += 1;
    },
    ...overrides,
  };
  return { context, screen, printer, drawer, guard };
}
