// What holds the cashier's input back. One rule with one addition: the
// dialogs that hold a scanned add back hold the counter's keys back too, and
// the keys are also held by the two dialogs that own the keyboard without
// standing over the sale being built.

import type { CounterContext } from './counterContext';

type HeldBackContext = Pick<CounterContext, 'counter'>;

/**
 * A scanned or chosen product is held back while a finalization runs (its
 * cover is drawn in the same step that takes the finalization's guard, and
 * goes with the run's last change), the payment or the Payer recovery dialog is open, or a prompt waits for the
 * cashier's answer to a step of the sale (a price, a reason, the PIN): a line
 * added under them would change the sale those steps were asked for.
 */
export function addsHeldBack(context: HeldBackContext): boolean {
  const state = context.counter.get();
  return state.finalizing || state.paymentDialogOpen || state.payerRecoveryOpen || state.prompt !== undefined;
}

/**
 * The counter's keys are held back by the same, and by the sale summary and
 * the discount dialog. Both are modal and take the keys, so F3/F4/F6/F10
 * would switch the view or open the payment behind them; a scanned line does
 * them no harm, so adds go on: the summary shows a sale of the history, not
 * the one being built, and the discount is worked out again on the sale as
 * it stands once the manager has approved it.
 */
export function keysHeldBack(context: HeldBackContext): boolean {
  const state = context.counter.get();
  return addsHeldBack(context) || state.historyDetail !== null || state.discountRequest !== null;
}
