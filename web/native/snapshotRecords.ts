// The offline snapshot the host keeps for the terminal, and the ERP records it
// is made of. They live here, below the ERP client, because the local store
// saves and hands back the snapshot whole; api/records.ts and
// api/syncRecords.ts re-export them for the rest of the page.

/** A decimal as the ERP sends it: a text, or from some servers a JSON number (api/decimal.ts reads it). */
export type Decimal = string | number;

export interface CentralPrinterProfile {
  printerProfileManaged?: boolean;
  printerMode?: string | null;
  printerName?: string | null;
  printerWidth?: number;
  autoPrintNonFiscal?: boolean | null;
  autoPrintFiscal?: boolean | null;
  printCopies?: number | null;
}

export interface TerminalRecord extends CentralPrinterProfile {
  id: string;
  name: string;
  status: string;
  deviceId?: string | null;
  [key: string]: unknown;
}

/** The terminal inside a snapshot's context: the page reads only its printer profile. */
export interface SnapshotTerminal extends CentralPrinterProfile {
  [key: string]: unknown;
}

export interface PosContext {
  salesChannels: { id: string; [key: string]: unknown }[];
  warehouses: { id: string; name: string; [key: string]: unknown }[];
  terminal?: SnapshotTerminal;
  [key: string]: unknown;
}

export interface CashSession {
  id: string;
  /** 'OPEN' or 'CLOSED'. */
  status: string;
  openingAmount: Decimal;
  openedAt: string;
  operator?: { id: string; name: string };
  cashRegister?: { id: string; name: string; defaultWarehouseId?: string | null };
  movements?: unknown[];
  differenceAmount?: Decimal | null;
  [key: string]: unknown;
}

export interface Barcode {
  code: string;
  [key: string]: unknown;
}

export interface ProductVariant {
  id: string;
  name: string;
  sku?: string;
  barcodes?: Barcode[];
  suggestedPrice?: Decimal | null;
  unitId?: string | null;
  [key: string]: unknown;
}

export interface Product {
  id: string;
  name: string;
  sku: string;
  barcodes?: Barcode[];
  variants?: ProductVariant[];
  suggestedPrice: Decimal;
  offlinePrice?: Decimal | null;
  baseUnitId: string;
  allowPosPriceOverride?: boolean;
  [key: string]: unknown;
}

export interface CreditLimit {
  companyId: string;
  active: boolean;
  availableAmount: Decimal;
  [key: string]: unknown;
}

export interface Customer {
  id: string;
  name: string;
  document?: string | null;
  creditLimits?: CreditLimit[] | null;
  user?: { status: string } | null;
  [key: string]: unknown;
}

export interface Seller {
  id: string;
  name: string;
  [key: string]: unknown;
}

export interface OfflinePolicy {
  enabled: boolean;
  allowCashOpen: boolean;
  allowCashMovements: boolean;
  maxOfflineHours: number;
  allowedPaymentMethods: string[];
  maxOfflineDiscountPct?: number | null;
  [key: string]: unknown;
}

/** What a snapshot holds besides its products. */
interface SnapshotFields {
  terminalId: string;
  tenantId: string;
  companyId: string;
  businessUnitId: string;
  generatedAt: string;
  permissions: string[];
  context: PosContext;
  currentCash: CashSession | null;
  customers: Customer[];
  users: Seller[];
  policy: OfflinePolicy;
  [key: string]: unknown;
}

/** The offline snapshot of one terminal, stored whole. */
export interface SyncSnapshot extends SnapshotFields {
  products: Product[];
}

/**
 * The snapshot as the page's main thread keeps it: everything but the
 * products, which only the offline catalogue holds, and how many there are.
 */
export interface SnapshotHeader extends SnapshotFields {
  productCount: number;
}

/**
 * The stored snapshot as the host hands it back: its text when short, else
 * the token of the long text it parked (the offline catalogue's worker
 * fetches it, so the page's main thread never holds the text).
 */
export type StoredSnapshot = { text: string } | { longAnswer: string };

/** The snapshot's text on its way to the store: uploaded already (its token), or the text itself. */
export type SnapshotForStore = { uploaded: string } | { text: string };
