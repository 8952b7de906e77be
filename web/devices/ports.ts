// The page reaches terminal hardware only through these six ports, held
// together in one DeviceSet. Every operation is asynchronous and completes or
// fails with an Error whose message is a Portuguese sentence the calling flow
// shows; health() never fails (adapters turn their own failures into a record).

import type { PrintDocument } from '../api/records';

export type DeviceKind =
  | 'BARCODE_SCANNER'
  | 'THERMAL_PRINTER'
  | 'CASH_DRAWER'
  | 'SCALE'
  | 'CUSTOMER_DISPLAY'
  | 'TEF';

export type DeviceStatus = 'READY' | 'DISCONNECTED' | 'SIMULATED' | 'NOT_CONFIGURED' | 'ERROR';

export interface DeviceHealth {
  kind: DeviceKind;
  /** Name of the device as shown to the operator. */
  name: string;
  status: DeviceStatus;
  message?: string;
}

/** Behaviour shared by every port. */
export interface DevicePort {
  health(): Promise<DeviceHealth>;
  disconnect(): Promise<void>;
}

export type BarcodeListener = (code: string) => void;

export interface BarcodeScannerPort extends DevicePort {
  /** Adds a listener of scanned codes; answers the function that removes this listener again. */
  onBarcode(listener: BarcodeListener): () => void;
}

// A document to print is the ERP's own receipt record.
export type { PrintDocument, PrintGraphic, PrintLine } from '../api/records';

export interface ThermalPrinterPort extends DevicePort {
  /** Completes when the document was handed to the printer. */
  print(document: PrintDocument): Promise<void>;
}

export interface CashDrawerPort extends DevicePort {
  open(): Promise<void>;
}

export interface ScaleReading {
  value: number;
  unit: string;
  stable: boolean;
}

export interface ScalePort extends DevicePort {
  readWeight(): Promise<ScaleReading>;
}

export interface CustomerDisplayPort extends DevicePort {
  show(message: string): Promise<void>;
  clear(): Promise<void>;
}

export type CardType = 'DEBIT' | 'CREDIT';

/** Field order is the order the local integrator receives them in. */
export interface TefAuthorizationRequest {
  /** Amount of the card row in reais. */
  amount: number;
  paymentMethod: 'CARD';
  /** Id of the payment row: the same row always carries the same key. */
  idempotencyKey: string;
  saleId: string;
  cardType: CardType;
}

export interface TefAuthorization {
  transactionId: string;
  authorizationCode: string;
  acquirerDocument?: string;
  cardBrand?: string;
}

export interface TefPort extends DevicePort {
  authorize(request: TefAuthorizationRequest): Promise<TefAuthorization>;
  cancel(transactionId: string): Promise<void>;
}

// The Payer checkout's additions.

export type PayerAttemptStatus = 'PENDING' | 'APPROVED' | 'REJECTED' | 'ABORTED' | 'COMPLETED';

export interface PayerAuthorization {
  transactionId: string;
  authorizationCode: string;
  /** The host writes an absent value as null. */
  acquirerDocument?: string | null;
  cardBrand?: string | null;
}

/** One protected card charge as the host's ledger keeps it (key order matters to the host). */
export interface PayerAttempt {
  id: string;
  saleId: string;
  scope: string;
  endpoint: string;
  amount: number;
  paymentType: CardType;
  status: PayerAttemptStatus;
  authorization?: PayerAuthorization | null;
}

export interface PayerTefPort extends TefPort {
  /** The unsettled attempt of this computer, or null. */
  unsettled(): Promise<PayerAttempt | null>;
  /** Asks the checkout about the unsettled attempt; null when there is none. */
  reconcilePending(): Promise<PayerAttempt | null>;
  /** Marks the approved attempt of the finished sale as used. */
  completeSale(saleId: string): Promise<void>;
}

export interface DeviceSet {
  barcodeScanner: BarcodeScannerPort;
  thermalPrinter: ThermalPrinterPort;
  cashDrawer: CashDrawerPort;
  scale: ScalePort;
  customerDisplay: CustomerDisplayPort;
  tef: TefPort;
}

/** The answer of one exchange with a local card-payment service, whatever its status. */
export interface LocalTefHttpResponse {
  status: number;
  body: string;
}

/** One installed printer queue, as the host lists it. */
export interface PrinterInfo {
  name: string;
  isDefault: boolean;
  offline: boolean;
  /** Portuguese label of the queue's state. */
  status: string;
  driverName?: string | null;
  portName?: string | null;
}

/** printerName value meaning "the queue the system marks as default when printing". */
export const DEFAULT_PRINTER_MARKER = '__WINDOWS_DEFAULT__';
