// "Nova venda": the screen starts a sale afresh, on the sale view, with the
// search field ready for the next code.

import { applyChange, type CounterContext } from './counterContext';
import { freshSale } from './counterChanges';

export function startNewSale(context: Pick<CounterContext, 'counter' | 'focusSearch' | 'showNotice'>): void {
  applyChange(context, freshSale());
  context.focusSearch();
}
