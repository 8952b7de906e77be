// The payment side of the counter: the payment flows over the counter's
// context, taken at the moment of the cashier's action, and what their
// answers change on the screen.

import type { Sale } from '../../api/records';
import { readUnsettledPayerAttempt, type PayerAttempt } from '../../devices';
import { currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import { NO_PAYMENT, type CounterStore } from '../workspace/counterState';
import { startNewSale } from '../workspace/newSale';
import type { FinaliseContext } from './finaliseContext';
import { confirmPayment } from './finalizeSale';
import { openPayment } from './openPayment';
import { consultPayerResult, loadPayerAttempt, settlePayerAttempt } from './payerAttempt';
import { reloadCounter } from '../workspace/loadPosContext';

export const PAYER_READ_FAILED_TEXT = 'Não foi possível ler a pendência local. Abra a consulta Payer para verificar.';

/**
 * The payment flows' context. The cash session and the counter's context are
 * those of the moment; the connection and the snapshot are read again at
 * every point they matter, as the sale takes the offline branch when it is
 * local whatever the connection (its completion then goes to the outbox).
 */
export function finaliseContextOf(context: CounterContext): FinaliseContext {
  const { counter } = context;
  const { cashSession, posContext, devices, configuration } = counter.get();
  return {
    api: context.api,
    store: context.store,
    devices,
    configuration,
    online: () => currentSaleOnline(context),
    snapshot: () => counter.get().snapshot,
    identity: context.identity,
    companyId: context.companyId,
    cashSession: cashSession ?? null,
    posContext,
    now: context.now,
    newId: context.newId,
    readUnsettledPayerAttempt,
    run: context.run,
    showError: context.showError,
    showNotice: context.showNotice,
    setRows: (rows) => counter.apply({ payment: { ...counter.get().payment, rows } }),
    setPayerLocked: (payerLocked) => counter.apply({ payment: { ...counter.get().payment, payerLocked } }),
    setPendingPayerAttempt: (pendingPayerAttempt) => counter.apply({ pendingPayerAttempt }),
    setCurrentSale: (sale) => counter.apply({ sale }),
    closeDialog: () => counter.apply({ paymentDialogOpen: false }),
    reload: () => reloadCounter(context),
  };
}

/** F10 and "Finalizar": the payment dialog for the current sale. */
export async function openPaymentDialog(context: CounterContext): Promise<void> {
  const { sale, cashSession, payment } = context.counter.get();
  const next = await openPayment(finaliseContextOf(context), sale, cashSession, payment);
  if (next) context.counter.apply({ payment: next, paymentDialogOpen: true });
}

/** "Confirmar": the finished sale goes to the top of the history and a new sale starts. */
export function confirmCurrentPayment(context: CounterContext): Promise<void> {
  const { sale, payment } = context.counter.get();
  return confirmPayment(finaliseContextOf(context), { sale, rows: payment.rows, issueFiscal: payment.issueFiscal }, context.holders, {
    setOverlay: (finalizing) => context.counter.apply({ finalizing }),
    onFinished: (finished) => {
      const history = context.counter.get().salesHistory;
      context.counter.apply({ salesHistory: [finished, ...history.filter((entry) => entry.id !== finished.id)] });
      startNewSale(context);
    },
  });
}

/** "Consultar pendência Payer": the recovery dialog, with the attempt read again. */
export async function openPayerRecovery(context: CounterContext): Promise<void> {
  context.counter.apply({ payerRecoveryMessage: '', payerRecoveryOpen: true });
  await context.run(() => loadPayerAttempt(finaliseContextOf(context)));
}

/** Asks the checkout about the pending attempt; a refused attempt of this sale drops its rows and the dialog. */
export async function consultPayer(context: CounterContext): Promise<void> {
  const result = await consultPayerResult(finaliseContextOf(context), context.counter.get().sale?.id);
  if (!result) return;
  if (result.releaseCurrentSale) context.counter.apply({ payment: NO_PAYMENT, paymentDialogOpen: false });
  context.counter.apply({ payerRecoveryMessage: result.message });
}

/** Reads the unsettled attempt into the screen (after a cancellation, for its notice). */
export function loadPendingPayerAttempt(context: CounterContext): Promise<PayerAttempt | null> {
  return loadPayerAttempt(finaliseContextOf(context));
}

/** A finished sale opened from the history that already records the approved attempt settles it. */
export function settleRecordedPayerAttempt(context: CounterContext, sale: Sale): Promise<void> {
  return settlePayerAttempt(finaliseContextOf(context), sale);
}

/** The attempt left by an earlier run, read when the screen opens and whenever the card terminal changes. */
export function readPendingPayerAttempt(counter: CounterStore): () => void {
  let current = true;
  loadPayerAttempt({
    devices: { tef: counter.get().devices.tef },
    readUnsettledPayerAttempt,
    setPendingPayerAttempt: (pendingPayerAttempt) => {
      if (current) counter.apply({ pendingPayerAttempt });
    },
  }).catch(() => {
    if (current) counter.apply({ payerRecoveryMessage: PAYER_READ_FAILED_TEXT });
  });
  return () => {
    current = false;
  };
}
