// What the page checks of the records an offline snapshot is made of, and of
// the snapshot itself. They live here, beside the records (snapshotRecords.ts),
// because the local store hands a stored snapshot back checked; the ERP
// client checks the same records in its answers (api/recordShapes.ts
// re-exports them). A record's id and a terminal's status must be there
// where the page reads them; every other field the page reads is checked
// when present, since the page reads it with a fallback of its own. Fields
// the page only compares pass as they came, and a member nobody reads is not
// looked at: a snapshot refused for one would stop the shop selling offline.

import { anything, listOf, numeric, objectWith, optional, optionalDecimal, optionalFlag, optionalText, text } from './recordChecks';
import type {
  Barcode,
  CashSession,
  CreditLimit,
  Customer,
  OfflinePolicy,
  PosContext,
  Product,
  ProductVariant,
  Seller,
  SnapshotTerminal,
  SyncSnapshot,
  TerminalRecord,
} from './snapshotRecords';

const optionalNumber = optional(numeric);
const barcodes = optional(listOf(objectWith<Barcode>({ code: optionalText })));

export const isTerminalRecord = objectWith<TerminalRecord>({
  id: text,
  name: optionalText,
  status: text,
  deviceId: optionalText,
  printerProfileManaged: optionalFlag,
  printerMode: optionalText,
  printerName: optionalText,
  printerWidth: optionalNumber,
  autoPrintNonFiscal: optionalFlag,
  autoPrintFiscal: optionalFlag,
  printCopies: optionalNumber,
});

// The printer profile of the snapshot's copy of the terminal, as the page
// merges it into the configuration: managed only when the flag is true, a
// name taken only when it is a text, a width of 58 or else 80. The terminal's
// id and status are read only of the configured terminal, never of this copy.
const isSnapshotTerminal = objectWith<SnapshotTerminal>({
  printerMode: optionalText,
  autoPrintNonFiscal: optionalFlag,
  autoPrintFiscal: optionalFlag,
  printCopies: optionalNumber,
});

const contextLists = {
  salesChannels: optional(listOf(objectWith<{ id: string }>({ id: text }))),
  warehouses: optional(listOf(objectWith<{ id: string; name: string }>({ id: text, name: optionalText }))),
};

/** The ERP's context answer: the page never reads its terminal (only the snapshot's copy). */
export const isPosContext = objectWith<PosContext>(contextLists);

/** The snapshot's copy of the context, whose terminal carries the printer profile. */
const isSnapshotContext = objectWith<PosContext>({ ...contextLists, terminal: optional(isSnapshotTerminal) });

export const isCashSession = objectWith<CashSession>({
  id: text,
  status: optionalText,
  openingAmount: optionalDecimal,
  openedAt: optionalText,
  operator: optional(objectWith<{ id: string; name: string }>({ id: text, name: optionalText })),
  cashRegister: optional(
    objectWith<{ id: string; name: string; defaultWarehouseId?: string | null }>({
      id: optionalText,
      name: optionalText,
      defaultWarehouseId: optionalText,
    }),
  ),
  movements: optional(listOf(anything)),
  differenceAmount: optionalDecimal,
});

const isProductVariant = objectWith<ProductVariant>({
  id: text,
  name: optionalText,
  sku: optionalText,
  barcodes,
  suggestedPrice: optionalDecimal,
  unitId: optionalText,
});

export const isProduct = objectWith<Product>({
  id: text,
  name: optionalText,
  sku: optionalText,
  barcodes,
  variants: optional(listOf(isProductVariant)),
  suggestedPrice: optionalDecimal,
  offlinePrice: optionalDecimal,
  baseUnitId: optionalText,
  allowPosPriceOverride: optionalFlag,
});

const isCreditLimit = objectWith<CreditLimit>({
  companyId: optionalText,
  active: optionalFlag,
  availableAmount: optionalDecimal,
});

export const isCustomer = objectWith<Customer>({
  id: text,
  name: optionalText,
  document: optionalText,
  creditLimits: optional(listOf(isCreditLimit)),
  user: optional(objectWith<{ status: string }>({ status: optionalText })),
});

export const isSeller = objectWith<Seller>({ id: text, name: optionalText });

const isOfflinePolicy = objectWith<OfflinePolicy>({
  enabled: optionalFlag,
  allowCashOpen: optionalFlag,
  allowCashMovements: optionalFlag,
  // maxOfflineHours and maxOfflineDiscountPct are read through Number()
  // whatever their form, and an unreadable limit refuses nothing.
  allowedPaymentMethods: optional(listOf(text)),
});

export const isSyncSnapshot = objectWith<SyncSnapshot>({
  terminalId: optionalText,
  tenantId: optionalText,
  companyId: optionalText,
  businessUnitId: optionalText,
  generatedAt: optionalText,
  permissions: optional(listOf(text)),
  context: optional(isSnapshotContext),
  currentCash: optional(isCashSession),
  customers: optional(listOf(isCustomer)),
  users: optional(listOf(isSeller)),
  products: optional(listOf(isProduct)),
  policy: optional(isOfflinePolicy),
});
