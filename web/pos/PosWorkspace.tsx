// The counter screen: the three views (sale, cash, history) between the
// navigation bar and the diagnostics strip, and the dialogs above them. Its
// state lives in the counter's store (workspace/counterState.ts); the flows
// live in their own modules and work on the context built in useCounter.
// This file only lays the screen out and wires it.

import { CalculatorDialog } from './calculator/CalculatorDialog';
import { CounterCash } from './cash/CounterCash';
import { CounterDiscountDialog } from './discount/CounterDiscount';
import { CounterFinalizingCover, CounterPayerRecovery, CounterPaymentDialog, PayerButton } from './finalise/CounterPayment';
import { CounterHistory, CounterReturnDialog } from './history/CounterHistory';
import { CounterCustomerDialog } from './sale/CounterCustomerDialog';
import { CounterSale } from './sale/CounterSale';
import { useScreenStore } from '../ui/screenStore';
import { answerPrompt } from './workspace/counterContext';
import { DiagnosticsStrip } from './workspace/DiagnosticsStrip';
import { reloadCounter } from './workspace/loadPosContext';
import { MessageBars } from './workspace/MessageBars';
import { NavigationBar } from './workspace/NavigationBar';
import { PromptDialog } from './workspace/PromptDialog';
import { useCounter } from './workspace/useCounter';
import { useNoticeTimer, useOfflineNotice } from './workspace/useNotices';
import { useWorkspaceKeys } from './workspace/useWorkspaceKeys';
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
        onView={(view) => {
          counter.apply({ view });
          if (view === 'HISTORY') void reloadCounter(context);
        }}
        onCalculator={() => counter.apply({ calculatorOpen: true })}
      />
      <MessageBars
        errorText={state.errorText}
        notice={notice}
        onCloseError={() => counter.apply({ errorText: '' })}
        onCloseNotice={() => onNotice('')}
      />
      {state.view === 'SALE' && <CounterSale context={context} />}
      {state.view === 'CASH' && <CounterCash context={context} />}
      {state.view === 'HISTORY' && <CounterHistory context={context} />}
      <DiagnosticsStrip
        sync={props.sync}
        updateLabel={props.updateLabel}
        deviceHealth={props.deviceHealth}
        payerButton={<PayerButton context={context} />}
      />
      {state.calculatorOpen && <CalculatorDialog onClose={() => counter.apply({ calculatorOpen: false })} />}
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
          onChange={(promptValue) => counter.apply({ promptValue })}
          onClose={(value) => answerPrompt(context, value)}
        />
      )}
      {/* The finalising overlay lies above every other. */}
      <CounterFinalizingCover context={context} />
    </div>
  );
}
