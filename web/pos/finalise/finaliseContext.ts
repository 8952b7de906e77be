// What the payment flows need from the counter screen, handed in explicitly so
// the flows run the same under the screen and in tests.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { CashSession, PosContext, Sale } from '../../api/records';
import type { SyncSnapshot } from '../../api/syncRecords';
import type { DeviceSet, PayerAttempt } from '../../devices';
import type { LocalStore } from '../../native/localStore';
import type { TerminalConfiguration } from '../../native/types';
import type { PaymentRow } from '../payment/paymentRow';
import type { OfflineIdentity } from '../workspace/workspaceTypes';

/** Runs one step with the busy flag and the error bar; undefined when it failed (the bar shows why). */
export type RunOperation = <T>(task: () => Promise<T>) => Promise<T | undefined>;

export interface FinaliseContext {
  api: Pick<CentralApiClient, 'finalizeSale' | 'saleReceipt' | 'signedAccountReceipt' | 'sale'>;
  store: Pick<LocalStore, 'enqueueSyncEvent'>;
  devices: Pick<DeviceSet, 'tef' | 'thermalPrinter' | 'cashDrawer'>;
  configuration: Pick<
    TerminalConfiguration,
    'printCopies' | 'autoPrintNonFiscal' | 'autoPrintFiscal' | 'openDrawerOnCash' | 'tefMode'
  >;
  /** Read at each point it matters: the connection may change while a card is authorised. */
  online: () => boolean;
  snapshot: () => SyncSnapshot | undefined;
  identity: OfflineIdentity;
  companyId: string;
  cashSession: CashSession | null;
  posContext: PosContext | undefined;
  now: () => Date;
  newId: () => string;
  /** The ledger's unsettled attempt when the configured card terminal is not the Payer adapter. */
  readUnsettledPayerAttempt: () => Promise<PayerAttempt | null>;

  run: RunOperation;
  showError: (text: string) => void;
  showNotice: (text: string) => void;
  setRows: (rows: PaymentRow[]) => void;
  setPayerLocked: (locked: boolean) => void;
  setPendingPayerAttempt: (attempt: PayerAttempt | null) => void;
  setCurrentSale: (sale: Sale) => void;
  closeDialog: () => void;
  /** Reloads the counter's data from the ERP. */
  reload: () => Promise<void>;
}
