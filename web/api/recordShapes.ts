// What the page checks of each ERP record before it keeps one. A record's id,
// the signed-in user, a sale's status and items and a terminal's status must
// be there; every other field the page reads is checked when present, since
// the page reads it with a fallback of its own (an absent amount counts as
// zero, an absent list as empty, a missing snapshot field stays out of an
// offline event). Fields the page only compares (a card's type, a line's
// alignment) or never reads pass as they came.

import type { Decimal } from './decimal';
import type {
  AuthResponse,
  AuthUser,
  Barcode,
  BusinessUnit,
  CancelAnswer,
  CashSession,
  Company,
  CreditLimit,
  Customer,
  FiscalRequest,
  PaymentMetadata,
  PosContext,
  PrintDocument,
  PrintGraphic,
  PrintLine,
  Product,
  ProductVariant,
  Sale,
  SaleDiscount,
  SaleItem,
  SalePayment,
  SaleReturnRecord,
  Seller,
  SignedAccount,
  TerminalRecord,
} from './records';
import { anything, decimal, flag, isObject, listOf, numeric, objectWith, optional, text, type Check } from './recordChecks';
import type { OfflinePolicy, SyncEventResult, SyncEventsResponse, SyncSnapshot } from './syncRecords';

const optionalText = optional(text);
const optionalDecimal = optional(decimal);
const optionalFlag = optional(flag);
const optionalNumber = optional(numeric);
const barcodes = optional(listOf(objectWith<Barcode>({ code: optionalText })));

// Authentication and organisation

const isAuthUser = objectWith<AuthUser>({ id: text, tenantId: optionalText, email: optionalText, name: optionalText });

export const isAuthResponse = objectWith<AuthResponse>({
  accessToken: optionalText,
  user: isAuthUser,
  sessionExpiresAt: optionalText,
});

export const isCompany = objectWith<Company>({ id: text, name: optionalText });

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

export const isBusinessUnit = objectWith<BusinessUnit>({
  id: text,
  name: optionalText,
  legalEntity: optional(objectWith<{ company?: { id: string } }>({ company: optional(objectWith<{ id: string }>({ id: text })) })),
  terminals: optional(listOf(isTerminalRecord)),
});

// Point of sale context and cash

export const isPosContext = objectWith<PosContext>({
  salesChannels: optional(listOf(objectWith<{ id: string }>({ id: text }))),
  warehouses: optional(listOf(objectWith<{ id: string; name: string }>({ id: text, name: optionalText }))),
  terminal: optional(isTerminalRecord),
});

/** The answer to a closing: the page reads the difference the ERP worked out. */
export const isClosingAnswer = objectWith<{ differenceAmount?: Decimal | null }>({ differenceAmount: optionalDecimal });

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

// Catalogue, customers and sellers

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

// Sales

const isSaleItem = objectWith<SaleItem>({
  id: text,
  productId: optionalText,
  variantId: optionalText,
  unitId: optionalText,
  warehouseId: optionalText,
  sku: optionalText,
  name: optionalText,
  quantity: optionalDecimal,
  originalUnitPrice: optionalDecimal,
  manualUnitPrice: optionalDecimal,
  unitPrice: optionalDecimal,
  originalTotal: optionalDecimal,
  discountTotal: optionalDecimal,
  finalTotal: optionalDecimal,
});

const isSaleDiscount = objectWith<SaleDiscount>({
  id: optionalText,
  type: optionalText,
  description: optionalText,
  amount: optionalDecimal,
  authorizationId: optionalText,
  authorizedById: optionalText,
  authorizedByName: optionalText,
});

const isSalePayment = objectWith<SalePayment>({
  id: optionalText,
  method: optionalText,
  amount: optionalDecimal,
  reference: optionalText,
  metadata: optional(objectWith<PaymentMetadata>({ bandeira_operadora: optionalText })),
  changeAmount: optionalDecimal,
});

const isSaleReturn = objectWith<SaleReturnRecord>({
  status: optionalText,
  items: optional(
    listOf(objectWith<{ saleItemId: string; quantity: Decimal }>({ saleItemId: optionalText, quantity: optionalDecimal })),
  ),
});

export const isSale = objectWith<Sale>({
  id: text,
  // Shown as "Venda {number}" and searched as text; an answer that leaves it
  // out has always been taken.
  number: optionalText,
  status: text,
  originalSubtotal: optionalDecimal,
  promotionDiscount: optionalDecimal,
  manualDiscount: optionalDecimal,
  total: optionalDecimal,
  changeAmount: optionalDecimal,
  createdAt: optionalText,
  finalizedAt: optionalText,
  customer: optional(isCustomer),
  sellers: optional(listOf(objectWith<{ seller: Seller }>({ seller: optional(isSeller) }))),
  items: listOf(isSaleItem),
  discounts: optional(listOf(isSaleDiscount)),
  payments: optional(listOf(isSalePayment)),
  signedAccount: optional(
    objectWith<SignedAccount>({
      eligible: optionalFlag,
      message: optionalText,
      availableAmount: optionalDecimal,
      holderName: optionalText,
    }),
  ),
  fiscalRequest: optional(objectWith<FiscalRequest>({ requested: optionalFlag, status: optionalText, message: optionalText })),
  fiscalDocuments: optional(listOf(objectWith<{ status: string }>({ status: optionalText }))),
  returns: optional(listOf(isSaleReturn)),
});

/** The answer to a discount authorisation: the page reads its id. */
export const isAuthorizationAnswer = objectWith<{ id?: string | null }>({ id: optionalText });

/** The answer to a cancellation: the page only reads the cancelled sale's id, when there is one. */
export const isCancelAnswer = objectWith<CancelAnswer>({ id: optionalText });

export const isPrintDocument = objectWith<PrintDocument>({
  title: optionalText,
  fiscal: optionalFlag,
  cut: optionalFlag,
  lines: optional(listOf(objectWith<PrintLine>({ text: optionalText, emphasized: optionalFlag }))),
  qrCode: optionalText,
  graphic: optional(objectWith<PrintGraphic>({ kind: optionalText, pdfBase64: optionalText, pngBase64: optionalText })),
});

// Synchronisation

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
  context: optional(isPosContext),
  currentCash: optional(isCashSession),
  customers: optional(listOf(isCustomer)),
  users: optional(listOf(isSeller)),
  products: optional(listOf(isProduct)),
  policy: optional(isOfflinePolicy),
});

const isSyncEventResult = objectWith<SyncEventResult>({
  eventId: text,
  status: text,
  retryable: optionalFlag,
  conflictCode: optionalText,
  message: optionalText,
});

/**
 * One entry of the verdicts: the sync engine passes over an entry that names
 * no event (its event is retried as partly answered), so only an entry it
 * would record has to be a verdict.
 */
const isVerdictEntry: Check<SyncEventResult> = (value): value is SyncEventResult =>
  !(isObject(value) && typeof value.eventId === 'string') || isSyncEventResult(value);

/** An answer without a results list is a failed push for the engine, so the list may be absent. */
export const isSyncEventsResponse = objectWith<SyncEventsResponse>({ results: optional(listOf(isVerdictEntry)) });
