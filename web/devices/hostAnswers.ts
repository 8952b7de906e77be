// What the device ports check of the host's answers to their commands before
// they keep one: the card-service exchange, the Payer ledger's attempt and
// the printer list, as the host writes them (absent optional values as null).

import { flag, listOf, numeric, objectWith, oneOf, optional, optionalText, text } from '../native/recordChecks';
import type { LocalTefHttpResponse, PayerAttempt, PayerAuthorization, PrinterInfo } from './ports';

export const isLocalTefHttpResponse = objectWith<LocalTefHttpResponse>({ status: numeric, body: text });

const isPayerAuthorization = objectWith<PayerAuthorization>({
  transactionId: text,
  authorizationCode: text,
  acquirerDocument: optionalText,
  cardBrand: optionalText,
});

const isPayerAttempt = objectWith<PayerAttempt>({
  id: text,
  saleId: text,
  scope: text,
  endpoint: text,
  amount: numeric,
  paymentType: oneOf('DEBIT', 'CREDIT'),
  status: oneOf('PENDING', 'APPROVED', 'REJECTED', 'ABORTED', 'COMPLETED'),
  authorization: optional(isPayerAuthorization),
});

/** The ledger's unsettled attempt, or null when there is none. */
export const isUnsettledAttempt = optional(isPayerAttempt);

export const isPrinterList = listOf(
  objectWith<PrinterInfo>({
    name: text,
    isDefault: flag,
    offline: flag,
    status: text,
    driverName: optionalText,
    portName: optionalText,
  }),
);
