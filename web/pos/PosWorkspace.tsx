// The counter screen: the three views (sale, cash, history) between the
// navigation bar and the diagnostics strip, and the dialogs above them. Its
// state lives in the counter's store (workspace/counterState.ts); the flows
// live in their own modules and work on the context built in useCounter.
// This file only lays the screen out and wires it.

import { CalculatorDialog } from './calculator/CalculatorDialog';
import { CounterCash } from './cash/CounterCash';
import { CounterDiscountDialog } from './discount/CounterDiscount';
import { CounterFinalizingCover, CounterPayerRecovery, CounterPaymentDialog, PayerButton } from './finalize/CounterPayment';
import { CounterHistory, CounterReturnDialog } from './history/CounterHistory';
import { CounterCustomerDialog } from './sale/CounterCustomerDialog';
import { CounterSale } from './sale/CounterSale';
import { useScreenStore } from '../ui/screenStore';
import { useCounter } from './useCounter';
import { useWorkspaceKeys } from './useWorkspaceKeys';
import { answerPrompt, applyChange } from './workspace/counterContext';
import { closeErrorBar, showCalculator, typePromptValue } from './workspace/counterChanges';
import { DiagnosticsStrip } from './workspace/DiagnosticsStrip';
import { showCounterView } from './workspace/loadPosContext';
import { MessageBars } from './workspace/MessageBars';
import { NavigationBar } from './workspace/NavigationBar';
import { PromptDialog } from './workspace/PromptDialog';
import { useNoticeTimer, useOfflineNotice } from './workspace/useNotices';
import type { PosWorkspaceProps } from './workspace/workspaceTypes';

export type { BarcodeEvent, OfflineIdentity, PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export function PosWorkspace(props: PosWorkspaceProps) {
  const { notice, onNotice } = props;
  const context = useCounter(props);
  const { counter } = context;
  const state = useScreenStore(counter);
  useNoticeTimer(notice, onNotice);
  useOfflineNotice(props.online, onNotice);
  useWorkspaceKeys(context);

  return (
    <div className="pos-workspace">
      <NavigationBar
        view={state.view}
        cashSession={state.cashSession}
        onView={(view) => showCounterView(context, view)}
        onCalculator={() => applyChange(context, showCalculator(true))}
      />
      <MessageBars
        errorText={state.errorText}
        notice={notice}
        onCloseError={() => applyChange(context, closeErrorBar())}
        onCloseNotice={() => onNotice('')}
      />
      {state.view === 'SALE' && <CounterSale context={context} />}
      {state.view === 'CASH' && <CounterCash context={context} />}
      {state.view === 'HISTORY' && <CounterHistory context={context} />}
      <DiagnosticsStrip {...props.diagnostics} payerButton={<PayerButton context={context} />} />
      {state.calculatorOpen && <CalculatorDialog onClose={() => applyChange(context, showCalculator(false))} />}
      <CounterDiscountDialog context={context} />
      {/* Overlays, a later one above an earlier: Payer recovery, payment (with a sale), return, customer, prompt. */}
      <CounterPayerRecovery context={context} />
      <CounterPaymentDialog context={context} />
      <CounterReturnDialog context={context} />
      <CounterCustomerDialog context={context} />
      {state.prompt !== undefined && (
        <PromptDialog
          request={state.prompt}
          value={state.promptValue}
          onChange={(promptValue) => applyChange(context, typePromptValue(promptValue))}
          onClose={(value) => answerPrompt(context, value)}
        />
      )}
      {/* The finalizing overlay lies above every other. */}
      <CounterFinalizingCover context={context} />
    </div>
  );
}
