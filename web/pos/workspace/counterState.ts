// Everything the counter screen draws, in one record: the data loaded from
// the ERP or the snapshot, the sale being built, the open dialogs and the
// payment side's rows. The counter's store holds it; flows read it after
// every wait and hand back what changed.

import type { CashSession, Customer, PersonType, PosContext, ReturnType, Sale, Seller } from '../../api/records';
import type { PayerAttempt } from '../../devices';
import type { Cents } from '../../api/decimal';
import type { PaymentRow } from '../payment/paymentRow';
import { EMPTY_RESULT_LIST, type ResultList } from '../offline/resultList';
import { createScreenStore, type ScreenStore } from '../../ui/screenStore';
import type { DiscountRequest, PosView, PromptRequest } from './workspaceTypes';

/** The payment dialog's side of the sale. */
export interface PaymentState {
  rows: PaymentRow[];
  /** The sale the rows were built for: rows holding a card reference are kept for it. */
  saleId: string;
  payerLocked: boolean;
  issueFiscal: boolean;
}

export const NO_PAYMENT: PaymentState = { rows: [], saleId: '', payerLocked: false, issueFiscal: false };

/** The discount dialog while a flow waits for it. */
export interface OpenDiscountRequest {
  base: Cents;
  resolve: (request: DiscountRequest | null) => void;
}

export interface CounterState {
  view: PosView;
  posContext: PosContext | undefined;
  cashSession: CashSession | undefined;
  cashHistory: CashSession[];
  sale: Sale | undefined;
  salesHistory: Sale[];
  /** The hits of the last search without an exact match, read a window of rows at a time. */
  productResults: ResultList;
  customers: Customer[];
  sellers: Seller[];
  searchText: string;
  busy: boolean;
  errorText: string;

  calculatorOpen: boolean;
  /** The quick customer form's person type while it is open. */
  customerDialog: PersonType | null;
  prompt: PromptRequest | undefined;
  promptValue: string;
  discountRequest: OpenDiscountRequest | null;

  paymentDialogOpen: boolean;
  payerRecoveryOpen: boolean;
  payment: PaymentState;
  pendingPayerAttempt: PayerAttempt | null;
  payerRecoveryMessage: string;
  /** The finalizing cover is shown. */
  finalizing: boolean;

  /** The sale in the history's summary dialog, the sale in the return dialog and the operation type. */
  historyDetail: Sale | null;
  returnSale: Sale | null;
  returnType: ReturnType;
}

export type CounterStore = ScreenStore<CounterState>;

export function createCounterStore(): CounterStore {
  return createScreenStore<CounterState>({
    view: 'SALE',
    posContext: undefined,
    cashSession: undefined,
    cashHistory: [],
    sale: undefined,
    salesHistory: [],
    productResults: EMPTY_RESULT_LIST,
    customers: [],
    sellers: [],
    searchText: '',
    busy: false,
    errorText: '',
    calculatorOpen: false,
    customerDialog: null,
    prompt: undefined,
    promptValue: '',
    discountRequest: null,
    paymentDialogOpen: false,
    payerRecoveryOpen: false,
    payment: NO_PAYMENT,
    pendingPayerAttempt: null,
    payerRecoveryMessage: '',
    finalizing: false,
    historyDetail: null,
    returnSale: null,
    returnType: 'RETURN',
  });
}

/**
 * What a flow hands back: fields of the screen to replace, and a notice or an
 * error text to show. The counter applies it in one step.
 */
export type CounterChange = Partial<CounterState> & { notice?: string; error?: string };
