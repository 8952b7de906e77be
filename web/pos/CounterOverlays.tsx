// The counter's dialogs and overlays, each there only while it is open, so
// nothing of them is drawn while the cashier types at the sale. A later one
// lies above an earlier: the calculator and the discount (modal), then the
// Payer recovery, the payment (with a sale), the return, the customer form and
// the prompt; the finalizing overlay above every other.

import { memo } from 'react';
import { CalculatorDialog } from './calculator/CalculatorDialog';
import { CounterDiscountDialog } from './discount/CounterDiscount';
import { CounterFinalizingCover, CounterPayerRecovery, CounterPaymentDialog } from './finalize/CounterPayment';
import { CounterReturnDialog } from './history/CounterHistory';
import { CounterCustomerDialog } from './sale/CounterCustomerDialog';
import { useScreenSlice } from '../ui/screenStore';
import type { CounterContext } from './workspace/counterContext';
import { CounterPrompt } from './workspace/CounterPrompt';
import type { CounterState } from './workspace/counterState';

const openSlice = (state: CounterState) => ({
  calculator: state.calculatorOpen,
  discount: state.discountRequest !== null,
  payerRecovery: state.payerRecoveryOpen,
  payment: state.paymentDialogOpen,
  return: state.returnSale !== null,
  customer: state.customerDialog !== null,
  prompt: state.prompt !== undefined,
  finalizing: state.finalizing,
});

interface CounterOverlaysProps {
  context: CounterContext;
  onCloseCalculator: () => void;
}

export const CounterOverlays = memo(function CounterOverlays({ context, onCloseCalculator }: CounterOverlaysProps) {
  const open = useScreenSlice(context.counter, openSlice);
  return (
    <>
      {open.calculator && <CalculatorDialog onClose={onCloseCalculator} />}
      {open.discount && <CounterDiscountDialog context={context} />}
      {open.payerRecovery && <CounterPayerRecovery context={context} />}
      {open.payment && <CounterPaymentDialog context={context} />}
      {open.return && <CounterReturnDialog context={context} />}
      {open.customer && <CounterCustomerDialog context={context} />}
      {open.prompt && <CounterPrompt context={context} />}
      {open.finalizing && <CounterFinalizingCover context={context} />}
    </>
  );
});
