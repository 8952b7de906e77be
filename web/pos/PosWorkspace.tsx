// The counter screen: the three views (sale, cash, history) between the
// navigation bar and the diagnostics strip, and the dialogs above them. Its
// state lives in the counter's store (workspace/counterState.ts); the flows
// live in their own modules and work on the context built in useCounter.
// This file only lays the screen out and wires it. It reads the few fields
// the frame draws, and a dialog is there only while it is open, so a key
// typed in the search field draws the search row alone, and a notice the
// notice bar alone.

import { memo, useMemo } from 'react';
import { CounterCash } from './cash/CounterCash';
import { CounterOverlays } from './CounterOverlays';
import { PayerButton } from './finalize/CounterPayment';
import { CounterHistory } from './history/CounterHistory';
import { CounterSale } from './sale/CounterSale';
import { useScreenSlice } from '../ui/screenStore';
import { useCounter } from './useCounter';
import { useWorkspaceKeys } from './useWorkspaceKeys';
import { applyChange, type CounterContext } from './workspace/counterContext';
import { closeErrorBar, showCalculator } from './workspace/counterChanges';
import type { CounterState } from './workspace/counterState';
import { DiagnosticsStrip } from './workspace/DiagnosticsStrip';
import { showCounterView } from './workspace/loadPosContext';
import { shellFact, useShellFact } from './workspace/shellFacts';
import { MessageBars } from './workspace/MessageBars';
import { NavigationBar } from './workspace/NavigationBar';
import { useNoticeTimer, useOfflineNotice } from './workspace/useNotices';
import type { PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export type { BarcodeEvent, OfflineIdentity, PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

/** What the frame draws itself. */
const frameSlice = (state: CounterState) => ({
  view: state.view,
  cashSession: state.cashSession,
  errorText: state.errorText,
  payerAttemptPending: state.pendingPayerAttempt !== null,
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
const CashView = memo(CounterCash);
const HistoryView = memo(CounterHistory);
const Messages = memo(MessageBars);
const Diagnostics = memo(DiagnosticsStrip);

export function PosWorkspace(props: PosWorkspaceProps) {
  const { notice, onNotice } = props;
  const context = useCounter(props);
  const frame = useScreenSlice(context.counter, frameSlice);
  const online = useShellFact(context.shell, shellFact.online);
  const payerButtonShown = useShellFact(context.shell, shellFact.tefMode) === 'PAYER' || frame.payerAttemptPending;
  const handlers = useMemo(() => frameHandlers(context, onNotice), [context, onNotice]);
  const payerButton = useMemo(() => <PayerButton context={context} />, [context]);
  useNoticeTimer(notice, onNotice);
  useOfflineNotice(online, onNotice);
  useWorkspaceKeys(context);

  return (
    <div className="pos-workspace">
      <Navigation view={frame.view} cashSession={frame.cashSession} onView={handlers.onView} onCalculator={handlers.onCalculator} />
      <Messages errorText={frame.errorText} notice={notice} onCloseError={handlers.onCloseError} onCloseNotice={handlers.onCloseNotice} />
      {frame.view === 'SALE' && <CounterSale context={context} />}
      {frame.view === 'CASH' && <CashView context={context} />}
      {frame.view === 'HISTORY' && <HistoryView context={context} />}
      <Diagnostics {...props.diagnostics} payerButton={payerButtonShown ? payerButton : null} />
      <CounterOverlays context={context} onCloseCalculator={handlers.onCloseCalculator} />
    </div>
  );
}
