// The payment side's pieces on the counter screen: the payment dialog, the
// Payer recovery dialog, the finalizing cover and the diagnostics strip's
// Payer button, each drawn from the counter's store.

import { PaymentDialog } from '../payment/PaymentDialog';
import { useScreenStore } from '../../ui/screenStore';
import { applyChange, perform, type CounterContext } from '../workspace/counterContext';
import { changePayment, closePaymentDialog, showCalculator } from '../workspace/counterChanges';
import { resumeOpenSale } from '../workspace/resumeSale';
import { shellFact, useShellFact } from '../workspace/shellFacts';
import { confirmPayment } from './finalizeSale';
import { FinalizingOverlay } from './FinalizingOverlay';
import { closeRecovery, consultPayer, openPayerRecovery } from './payerAttempt';
import { PayerRecoveryDialog } from './PayerRecoveryDialog';

interface CounterProps {
  context: CounterContext;
}

export function CounterPaymentDialog({ context }: CounterProps) {
  const { counter } = context;
  const state = useScreenStore(counter);
  const online = useShellFact(context.shell, shellFact.online);
  const tefMode = useShellFact(context.shell, shellFact.tefMode);
  const { sale, payment } = state;
  if (!state.paymentDialogOpen || !sale) return null;
  return (
    <PaymentDialog
      sale={sale}
      rows={payment.rows}
      onRowsChange={(rows) => applyChange(context, changePayment(counter.get(), { rows }))}
      busy={state.busy}
      errorText={state.errorText}
      payerLocked={payment.payerLocked}
      pendingPayerAttempt={state.pendingPayerAttempt}
      issueFiscal={payment.issueFiscal}
      onIssueFiscalChange={(issueFiscal) => applyChange(context, changePayment(counter.get(), { issueFiscal }))}
      online={online}
      tefMode={tefMode}
      newId={context.newId}
      onConfirm={() => void perform(context, confirmPayment)}
      onClose={() => applyChange(context, closePaymentDialog())}
      onCalculator={() => applyChange(context, showCalculator(true))}
    />
  );
}

export function CounterPayerRecovery({ context }: CounterProps) {
  const state = useScreenStore(context.counter);
  if (!state.payerRecoveryOpen) return null;
  return (
    <PayerRecoveryDialog
      attempt={state.pendingPayerAttempt}
      busy={state.busy}
      errorText={state.errorText}
      message={state.payerRecoveryMessage}
      onConsult={() => void perform(context, consultPayer)}
      onOpenSale={(saleId) => {
        closeRecovery(context);
        void perform(context, resumeOpenSale, saleId);
      }}
      onClose={() => closeRecovery(context)}
    />
  );
}

export function CounterFinalizingCover({ context }: CounterProps) {
  return useScreenStore(context.counter).finalizing ? <FinalizingOverlay /> : null;
}

/** Shown with the Payer adapter configured, or while an attempt of an earlier configuration is pending. */
export function PayerButton({ context }: CounterProps) {
  const state = useScreenStore(context.counter);
  const tefMode = useShellFact(context.shell, shellFact.tefMode);
  if (tefMode !== 'PAYER' && state.pendingPayerAttempt === null) return null;
  return (
    <button type="button" disabled={state.busy} onClick={() => void perform(context, openPayerRecovery)}>
      Consultar pendência Payer
    </button>
  );
}
