// What the counter's flows work on: the ERP client, the screen's state read
// at the moment of use (never a copy taken before a wait), its setters, and
// the frame's helpers. The workspace builds one per render; tests build their own.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { CashSession, Customer, PosContext, Product, Sale, Seller } from '../../api/records';
import type { SyncSnapshot } from '../../api/syncRecords';
import type { OfflineCatalogue } from '../offline/offlineCatalogue';
import type { OfflineIdentity, PromptRequestInput } from './workspaceTypes';

/** Guards read synchronously before a flow's first wait; changing them does not redraw. */
export interface WorkspaceHolders {
  /** The add under way, until it ends however it ends. */
  addingProduct: Promise<unknown> | undefined;
  /** The id of the sale whose lines are being changed at the ERP. */
  changingSaleId: string | undefined;
  /** That change, for an add to wait on: two changes of one sale in flight could answer out of order. */
  saleChange?: Promise<unknown>;
  /** A finalisation runs. */
  finalizing: boolean;
  /** Sales changed on this screen while offline: they stay local until completed or dropped. */
  localSaleIds: Set<string>;
}

/** Dialogs that hold adds and scans back while open. */
export interface OpenDialogs {
  paymentDialogOpen: boolean;
  payerRecoveryOpen: boolean;
  promptOpen: boolean;
}

export interface WorkspaceFlowContext {
  api: CentralApiClient;
  terminalId: string;
  companyId: string;
  businessUnitId: string;
  online: boolean;
  snapshot: SyncSnapshot | undefined;
  /** The snapshot's catalogue, built when first needed. */
  catalogue: () => OfflineCatalogue;
  identity: OfflineIdentity;
  holders: WorkspaceHolders;
  dialogs: () => OpenDialogs;

  sale: () => Sale | undefined;
  setSale: (sale: Sale | undefined) => void;
  cashSession: () => CashSession | undefined;
  posContext: () => PosContext | undefined;
  customers: () => readonly Customer[];
  setCustomers: (customers: Customer[]) => void;
  sellers: () => readonly Seller[];
  setProductResults: (products: Product[]) => void;
  setSearchText: (text: string) => void;

  /** Runs an ERP or host task with the busy flag and the error bar; undefined when it failed. */
  runOperation: <T>(task: () => Promise<T>) => Promise<T | undefined>;
  askPrompt: (request: PromptRequestInput) => Promise<string | null>;
  setError: (text: string) => void;
  notify: (text: string) => void;
  loadPosContext: () => Promise<void>;
  startNewSale: () => void;
  now: () => Date;
  newId: () => string;
}

/** Whether the sale on the screen is local: built or changed offline, or numbered "OFF-". */
export function saleIsLocal(context: Pick<WorkspaceFlowContext, 'holders'>, sale: Sale | undefined): boolean {
  if (sale === undefined) return false;
  return (typeof sale.number === 'string' && sale.number.startsWith('OFF-')) || context.holders.localSaleIds.has(sale.id);
}

/**
 * Whether an action on the sale takes the offline branch: offline, or a local
 * sale whatever the connection says (the ERP never heard of its id or lines).
 */
export function worksOffline(context: Pick<WorkspaceFlowContext, 'holders' | 'online'>, sale: Sale | undefined): boolean {
  return !context.online || saleIsLocal(context, sale);
}
