// "Nova venda": the screen starts a sale afresh, on the sale view, with the
// search field ready for the next code.

import type { CounterContext } from './counterContext';
import { NO_PAYMENT } from './counterState';

export function startNewSale(context: Pick<CounterContext, 'counter' | 'focusSearch'>): void {
  // The rows, the Payer lock and the fiscal option go with the sale.
  context.counter.apply({ sale: undefined, searchText: '', productResults: [], payment: NO_PAYMENT, paymentDialogOpen: false, view: 'SALE' });
  context.focusSearch();
}
