// The counter screen: the three views (sale, cash, history) between the
// navigation bar and the diagnostics strip, and the dialogs above them. Its
// state lives in the counter's store (workspace/counterState.ts); the flows
// live in their own modules and work on the context built in useCounter.
// This file only lays the screen out and wires it. It reads the few fields
// the frame draws, and a dialog is there only while it is open, so a key
// typed in the search field draws the search row alone, and a notice the
// notice bar alone.

import { memo, useMemo } from 'react';
import { CalculatorDialog } from './calculator/CalculatorDialog';
import { CounterCash } from './cash/CounterCash';
import { CounterDiscountDialog } from './discount/CounterDiscount';
import { CounterFinalizingCover, CounterPayerRecovery, CounterPaymentDialog, PayerButton } from './finalize/CounterPayment';
import { CounterHistory, CounterReturnDialog } from './history/CounterHistory';
import { CounterCustomerDialog } from './sale/CounterCustomerDialog';
import { CounterSale } from './sale/CounterSale';
import { useScreenSlice } from '../ui/screenStore';
import { useCounter } from './useCounter';
import { useWorkspaceKeys } from './useWorkspaceKeys';
import { applyChange, type CounterContext } from './workspace/counterContext';
import { closeErrorBar, showCalculator } from './workspace/counterChanges';
import { CounterPrompt } from './workspace/CounterPrompt';
import type { CounterState } from './workspace/counterState';
import { DiagnosticsStrip } from './workspace/DiagnosticsStrip';
import { showCounterView } from './workspace/loadPosContext';
import { MessageBars } from './workspace/MessageBars';
import { NavigationBar } from './workspace/NavigationBar';
import { useNoticeTimer, useOfflineNotice } from './workspace/useNotices';
import type { PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export type { BarcodeEvent, OfflineIdentity, PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

/** What the frame draws itself, and which dialogs are open. */
const frameSlice = (state: CounterState) => ({
  view: state.view,
  cashSession: state.cashSession,
  errorText: state.errorText,
  calculatorOpen: state.calculatorOpen,
  discountOpen: state.discountRequest !== null,
  payerRecoveryOpen: state.payerRecoveryOpen,
  paymentDialogOpen: state.paymentDialogOpen,
  returnOpen: state.returnSale !== null,
  customerDialogOpen: state.customerDialog !== null,
  promptOpen: state.prompt !== undefined,
  finalizing: state.finalizing,
  payerButtonShown: state.configuration.tefMode === 'PAYER' || state.pendingPayerAttempt !== null,
});

/** The frame's buttons, made once for the context. */
function frameHandlers(context: CounterContext, onNotice: (text: string) => void) {
  return {
    onView: (view: PosView) => showCounterView(context, view),
    onCalculator: () => applyChange(context, showCalculator(true)),
    onCloseCalculator: () => applyChange(context, showCalculator(false)),
    onCloseError: () => applyChange(context, closeErrorBar()),
    onCloseNotice: () => onNotice(''),
  };
}

const Navigation = memo(NavigationBar);
const Messages = memo(MessageBars);
const Diagnostics = memo(DiagnosticsStrip);

export function PosWorkspace(props: PosWorkspaceProps) {
  const { notice, onNotice } = props;
  const context = useCounter(props);
  const frame = useScreenSlice(context.counter, frameSlice);
  const handlers = useMemo(() => frameHandlers(context, onNotice), [context, onNotice]);
  const payerButton = useMemo(() => <PayerButton context={context} />, [context]);
  useNoticeTimer(notice, onNotice);
  useOfflineNotice(props.online, onNotice);
  useWorkspaceKeys(context);

  return (
    <div className="pos-workspace">
      <Navigation view={frame.view} cashSession={frame.cashSession} onView={handlers.onView} onCalculator={handlers.onCalculator} />
      <Messages errorText={frame.errorText} notice={notice} onCloseError={handlers.onCloseError} onCloseNotice={handlers.onCloseNotice} />
      {frame.view === 'SALE' && <CounterSale context={context} />}
      {frame.view === 'CASH' && <CounterCash context={context} />}
      {frame.view === 'HISTORY' && <CounterHistory context={context} />}
      <Diagnostics {...props.diagnostics} payerButton={frame.payerButtonShown ? payerButton : null} />
      {frame.calculatorOpen && <CalculatorDialog onClose={handlers.onCloseCalculator} />}
      {frame.discountOpen && <CounterDiscountDialog context={context} />}
      {/* Overlays, a later one above an earlier: Payer recovery, payment (with a sale), return, customer, prompt. */}
      {frame.payerRecoveryOpen && <CounterPayerRecovery context={context} />}
      {frame.paymentDialogOpen && <CounterPaymentDialog context={context} />}
      {frame.returnOpen && <CounterReturnDialog context={context} />}
      {frame.customerDialogOpen && <CounterCustomerDialog context={context} />}
      {frame.promptOpen && <CounterPrompt context={context} />}
      {/* The finalizing overlay lies above every other. */}
      {frame.finalizing && <CounterFinalizingCover context={context} />}
    </div>
  );
}
