// What the page checks of each ERP record before it keeps one. A record's id,
// the signed-in user, a sale's status and items and a terminal's status must
// be there; every other field the page reads is checked when present, since
// the page reads it with a fallback of its own (an absent amount counts as
// zero, an absent list as empty, a missing snapshot field stays out of an
// offline event). Fields the page only compares (a card's type, a line's
// alignment) or never reads pass as they came. The records an offline
// snapshot is made of are checked in native/snapshotShapes.ts, below the
// local store that hands a stored snapshot back; they are re-exported here.

import type { Decimal } from './decimal';
import type {
  AuthResponse,
  AuthUser,
  BusinessUnit,
  CancelAnswer,
  Company,
  FiscalRequest,
  PaymentMetadata,
  PrintDocument,
  PrintGraphic,
  PrintLine,
  Sale,
  SaleDiscount,
  SaleItem,
  SalePayment,
  SaleReturnRecord,
  Seller,
  SignedAccount,
} from './records';
import { isCustomer, isSeller, isTerminalRecord } from '../native/snapshotShapes';
import { isObject, listOf, objectWith, optional, optionalDecimal, optionalFlag, optionalText, text, type Check } from './recordChecks';
import type { SyncEventResult, SyncEventsResponse } from './syncRecords';

export {
  isCashSession,
  isCustomer,
  isPosContext,
  isProduct,
  isSeller,
  isSyncSnapshot,
} from '../native/snapshotShapes';

// Authentication and organisation

const isAuthUser = objectWith<AuthUser>({ id: text, tenantId: optionalText, email: optionalText, name: optionalText });

export const isAuthResponse = objectWith<AuthResponse>({
  accessToken: optionalText,
  user: isAuthUser,
  sessionExpiresAt: optionalText,
});

export const isCompany = objectWith<Company>({ id: text, name: optionalText });

export const isBusinessUnit = objectWith<BusinessUnit>({
  id: text,
  name: optionalText,
  legalEntity: optional(objectWith<{ company?: { id: string } }>({ company: optional(objectWith<{ id: string }>({ id: text })) })),
  terminals: optional(listOf(isTerminalRecord)),
});

// Cash

/** The answer to a closing: the page reads the difference the ERP worked out. */
export const isClosingAnswer = objectWith<{ differenceAmount?: Decimal | null }>({ differenceAmount: optionalDecimal });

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
