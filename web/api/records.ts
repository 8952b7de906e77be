// The ERP's records as far as the page reads or writes them. Answers are
// passed on whole: fields not listed here are kept, neither read nor required.
// A code the ERP answers with is a string, its comment naming the values the
// page knows: the record checks take any text there, since the ERP may add
// codes the page does not know, and those must not stop the screen that
// shows the record. A code the page itself sends is the closed union of the
// ERP's values.

import type { Customer, Seller, TerminalRecord } from '../native/snapshotRecords';
import type { Decimal } from './decimal';

// The records the offline snapshot is made of are declared with it, below this
// folder, since the local store keeps them too.
export type {
  CashSession,
  CentralPrinterProfile,
  Customer,
  PosContext,
  Product,
  ProductVariant,
  Seller,
} from '../native/snapshotRecords';

/** Version the terminal registers itself with at the ERP. */
export const REGISTRATION_APP_VERSION = '0.1.23';

export type PaymentMethod =
  | 'CASH'
  | 'PIX_MANUAL'
  | 'CARD_MANUAL'
  | 'CARD_TEF'
  | 'STORE_CREDIT'
  | 'SIGNED_ACCOUNT'
  | 'VOUCHER';
export type CardType = 'DEBIT' | 'CREDIT';
export type DiscountType = 'MANUAL_PERCENTAGE' | 'MANUAL_AMOUNT';
export type ReturnType = 'RETURN' | 'EXCHANGE';
type RefundMethod = 'STORE_CREDIT' | 'NONE';
export type PersonType = 'INDIVIDUAL' | 'BUSINESS';

// Authentication and organisation

export interface AuthUser {
  id: string;
  tenantId: string;
  email: string;
  name: string;
  [key: string]: unknown;
}

export interface AuthResponse {
  accessToken?: string;
  user: AuthUser;
  sessionExpiresAt: string;
  [key: string]: unknown;
}

export interface Company {
  id: string;
  name: string;
  [key: string]: unknown;
}

export interface BusinessUnit {
  id: string;
  name: string;
  legalEntity?: { company?: { id: string } };
  terminals?: TerminalRecord[];
  [key: string]: unknown;
}

// Sales

export interface SaleItem {
  id: string;
  productId: string;
  variantId?: string | null;
  unitId: string;
  warehouseId?: string | null;
  sku: string;
  name: string;
  quantity: Decimal;
  originalUnitPrice: Decimal;
  manualUnitPrice?: Decimal | null;
  unitPrice: Decimal;
  originalTotal: Decimal;
  discountTotal: Decimal;
  finalTotal: Decimal;
  [key: string]: unknown;
}

export interface SaleDiscount {
  id: string;
  /** 'MANUAL_PERCENTAGE' or 'MANUAL_AMOUNT' for the operator's discount; the sale's other discounts carry the ERP's own types. */
  type: string;
  description: string;
  amount: Decimal;
  authorizationId?: string | null;
  authorizedById?: string | null;
  authorizedByName?: string | null;
  [key: string]: unknown;
}

export interface PaymentMetadata {
  modalidade?: CardType;
  bandeira_operadora?: string;
  source?: 'MANUAL' | 'TEF';
  numero_autorizacao?: string;
  cnpj_credenciadora?: string;
  [key: string]: unknown;
}

export interface SalePayment {
  id: string;
  /** A PaymentMethod. */
  method: string;
  amount: Decimal;
  reference?: string | null;
  metadata?: PaymentMetadata | null;
  changeAmount?: Decimal | null;
  [key: string]: unknown;
}

export interface FiscalRequest {
  requested?: boolean;
  status: string;
  message?: string | null;
  [key: string]: unknown;
}

export interface SignedAccount {
  eligible?: boolean;
  message?: string | null;
  availableAmount?: Decimal | null;
  holderName?: string | null;
  [key: string]: unknown;
}

export interface SaleReturnRecord {
  status: string;
  items: { saleItemId: string; quantity: Decimal }[];
  [key: string]: unknown;
}

export interface Sale {
  id: string;
  number: string;
  /** 'DRAFT', 'PRE_SALE', 'SUSPENDED', 'FINALIZED' or 'CANCELLED'. */
  status: string;
  originalSubtotal: Decimal;
  promotionDiscount: Decimal;
  manualDiscount: Decimal;
  total: Decimal;
  changeAmount: Decimal;
  createdAt: string;
  finalizedAt?: string | null;
  customer?: Customer | null;
  sellers: { seller: Seller }[];
  items: SaleItem[];
  discounts: SaleDiscount[];
  payments: SalePayment[];
  signedAccount?: SignedAccount | null;
  fiscalRequest?: FiscalRequest | null;
  fiscalDocuments?: { status: string }[] | null;
  returns?: SaleReturnRecord[] | null;
  [key: string]: unknown;
}

/** The ERP's answer to a cancellation, as far as the page reads it. */
export interface CancelAnswer {
  id?: string | null;
  [key: string]: unknown;
}

/** A document to print, as the ERP sends its receipts. */
export interface PrintLine {
  text: string;
  emphasized?: boolean;
  /** Absent means left. */
  align?: 'CENTER' | 'RIGHT';
}

export interface PrintGraphic {
  /** The only kind that prints is "DANFCE_80MM". */
  kind: string;
  pdfBase64: string;
  pngBase64: string;
}

export interface PrintDocument {
  title: string;
  /** A fiscal document is never printed as text. */
  fiscal?: boolean;
  cut?: boolean;
  lines: PrintLine[];
  qrCode?: string;
  /** When present it is printed instead of the text form. */
  graphic?: PrintGraphic;
}

// Request bodies: amounts and quantities are JSON numbers; optional fields
// are left out (undefined) when they have no value.

export interface SignInRequest {
  email: string;
  password: string;
}

export interface RegisterDeviceRequest {
  deviceId: string;
  installationId: string;
  deviceName: string;
  appVersion: string;
}

export interface DeviceResetFields {
  previousTerminalId?: string | null;
  pending: number;
  failed: number;
  deadLetter: number;
  reason: string;
}

export interface DeviceResetRequest extends DeviceResetFields {
  deviceId: string;
}

export interface OpenCashRequest {
  terminalId: string;
  warehouseId: string;
  openingAmount: number;
  idempotencyKey: string;
}

export interface CashMovementRequest {
  amount: number;
  reason?: string;
  idempotencyKey: string;
}

export type CashMovementKind = 'supply' | 'withdrawal';

export interface CloseCashRequest {
  countedAmount: number;
  note?: string;
  idempotencyKey: string;
}

export interface CreateCustomerRequest {
  companyId: string;
  personType: PersonType;
  name: string;
  document?: string;
  email?: string;
  phone?: string;
  legalName?: string;
  tradeName?: string;
}

export interface CreateSaleRequest {
  id: string;
  terminalId: string;
  cashSessionId: string;
  salesChannelId?: string;
  idempotencyKey: string;
}

export interface AddSaleItemRequest {
  productId: string;
  variantId?: string;
  unitId: string;
  quantity: number;
  manualUnitPrice?: number;
}

export interface DiscountAuthorizationRequest {
  pin: string;
  value: number;
  reason: string;
}

export interface SaleDiscountRequest {
  type: DiscountType;
  value: number;
  reason: string;
  authorizationId?: string;
}

/** One payment of a finished sale; the row's id is its idempotency key. */
export interface PaymentInput {
  method: PaymentMethod;
  amount: number;
  tenderedAmount?: number;
  reference?: string;
  metadata?: PaymentMetadata;
  idempotencyKey: string;
}

export interface FinalizeSaleRequest {
  idempotencyKey: string;
  payments: PaymentInput[];
  issueFiscal: boolean;
}

export interface SaleReturnFields {
  type: ReturnType;
  refundMethod: RefundMethod;
  replacementSaleId?: string;
  reason: string;
  items: { saleItemId: string; quantity: number }[];
}

export interface SaleReturnRequest extends SaleReturnFields {
  idempotencyKey: string;
}
