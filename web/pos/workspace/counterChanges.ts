// The counter's named changes: each is what one step of the screen changes
// in the counter's state, written once here beside the state: applied by
// applyChange where a button takes the step or a flow draws it on the way,
// or handed back as a flow's outcome for perform to apply.

import type { PayerAttempt } from '../../devices';
import type { Customer, PersonType, ReturnType, Sale } from '../../api/records';
import { EMPTY_RESULT_LIST, type ResultList } from '../offline/resultList';
import { NO_PAYMENT, type CounterChange, type CounterState, type OpenDiscountRequest, type PaymentState } from './counterState';
import type { PosView } from './workspaceTypes';

// The views and the small dialogs.

export const showView = (view: PosView): CounterChange => ({ view });
export const showCalculator = (calculatorOpen: boolean): CounterChange => ({ calculatorOpen });
export const closeErrorBar = (): CounterChange => ({ errorText: '' });
export const typeSearch = (searchText: string): CounterChange => ({ searchText });
export const typePromptValue = (promptValue: string): CounterChange => ({ promptValue });
/** The quick customer form with this person type; null closes it. */
export const showCustomerDialog = (customerDialog: PersonType | null): CounterChange => ({ customerDialog });
/** The discount dialog while a flow waits for it; null closes it. */
export const showDiscountDialog = (discountRequest: OpenDiscountRequest | null): CounterChange => ({ discountRequest });

// An operation (an ERP call, a host command) under way.

/** The busy flag, and the error bar emptied unless a finalization keeps what it shows. */
export const operationStarted = (finalizing: boolean): Partial<CounterState> =>
  finalizing ? { busy: true } : { busy: true, errorText: '' };
export const operationEnded = (): Partial<CounterState> => ({ busy: false });

// The sale.

/** The sale as the ERP answered a change of it, or the local copy changed. */
export const answeredSale = (sale: Sale): CounterChange => ({ sale });
/** The customers' list with one registered on this screen. */
export const customersChanged = (customers: Customer[]): CounterChange => ({ customers });
/** A line added: the sale with it, the search emptied for the next code, and the words that say so. */
export const lineAdded = (sale: Sale, notice: string): CounterChange => ({ sale, productResults: EMPTY_RESULT_LIST, searchText: '', notice });
/** The hits of a search without an exact match, in place of the list shown. */
export const showResults = (productResults: ResultList): CounterChange => ({ productResults });
/** The sale set aside (suspended): the screen holds none until the next add. */
export const saleSetAside = (): CounterChange => ({ sale: undefined });

/** "Nova venda": no sale, an empty search, and the payment side dropped with the sale, on the sale view. */
export const freshSale = (): CounterChange => ({ sale: undefined, searchText: '', productResults: EMPTY_RESULT_LIST, ...dropPayment(), view: 'SALE' });

/** A sale of the history taken up again: the current sale, on the sale view. */
export const resumedSale = (sale: Sale): CounterChange => ({ sale, view: 'SALE' });

/** A finished sale goes to the top of the history, once. */
export function finishedSaleOnTop(state: Pick<CounterState, 'salesHistory'>, finished: Sale): CounterChange {
  return { salesHistory: [finished, ...state.salesHistory.filter((entry) => entry.id !== finished.id)] };
}

// The notice bar, told while a flow still has the lists to load.

export const tell = (notice: string): CounterChange => ({ notice });

// The cash session.

/** The session closed at the ERP: the sale built in it goes with it, on the cash view. */
export const cashSessionClosed = (notice: string): CounterChange => ({ cashSession: undefined, sale: undefined, view: 'CASH', notice });

// The payment side.

/** The payment dialog opened with the rows built for the sale. */
export const showPaymentDialog = (payment: PaymentState): CounterChange => ({ payment, paymentDialogOpen: true });
/** "×" of the payment dialog, and a sale recorded: the rows stay for the sale. */
export const closePaymentDialog = (): CounterChange => ({ paymentDialogOpen: false });
/** The rows, the Payer lock and the fiscal option go, and the dialog with them. */
export const dropPayment = (): CounterChange => ({ payment: NO_PAYMENT, ...closePaymentDialog() });
/** Some fields of the payment side changed, the others as they stand. */
export function changePayment(state: Pick<CounterState, 'payment'>, fields: Partial<PaymentState>): CounterChange {
  return { payment: { ...state.payment, ...fields } };
}
/** The cover over the window while a sale is being finished. */
export const showFinalizingCover = (finalizing: boolean): CounterChange => ({ finalizing });

export const showPayerRecovery = (): CounterChange => ({ payerRecoveryMessage: '', payerRecoveryOpen: true });
export const closePayerRecovery = (): CounterChange => ({ payerRecoveryOpen: false });
export const payerRecoveryMessage = (message: string): CounterChange => ({ payerRecoveryMessage: message });
export const pendingPayerAttempt = (attempt: PayerAttempt | null): CounterChange => ({ pendingPayerAttempt: attempt });

// The history.

/** A sale of the history in the summary dialog, on the history view. */
export const showSaleSummary = (sale: Sale): CounterChange => ({ historyDetail: sale, view: 'HISTORY' });
export const closeSaleSummary = (): CounterChange => ({ historyDetail: null });
/** The return dialog for the sale, starting as a return. */
export const showReturnDialog = (sale: Sale): CounterChange => ({ returnSale: sale, returnType: 'RETURN' });
export const closeReturnDialog = (): CounterChange => ({ returnSale: null });
/** A return or exchange the ERP recorded: its dialog closes with the words of what was done. */
export const returnRecorded = (notice: string): CounterChange => ({ ...closeReturnDialog(), notice });
export const chooseReturnType = (returnType: ReturnType): CounterChange => ({ returnType });
