// The cash view of the counter: the cash flows over the counter's context,
// taken at the moment of the cashier's action, and the view drawn from the
// counter's store.

import { useScreenStore } from '../../ui/screenStore';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import { reloadCounter } from '../workspace/loadPosContext';
import { changeCashOperator, closeCashSession, closedCashNotice, openCashSession, recordCashMovement, type CashContext } from './cashFlows';
import { CashView } from './CashView';

export function cashContextOf(context: CounterContext): CashContext {
  const { online, snapshot, posContext, devices } = context.counter.get();
  return {
    api: context.api,
    store: context.store,
    devices,
    online,
    snapshot,
    identity: context.identity,
    terminalId: context.terminalId,
    posContext,
    now: context.now,
    newId: context.newId,
    run: context.run,
    showError: context.showError,
    showNotice: context.showNotice,
    askPrompt: context.askPrompt,
    reload: () => reloadCounter(context),
  };
}

async function openCash(context: CounterContext, form: { warehouseId: string; amount: string }): Promise<void> {
  const cashSession = await openCashSession(cashContextOf(context), form);
  if (cashSession) applyChange(context, { cashSession });
}

async function closeCash(context: CounterContext): Promise<void> {
  const closed = await closeCashSession(cashContextOf(context), context.counter.get().cashSession);
  if (!closed) return;
  // The sale being built belongs to the closed session: it is dropped without asking the ERP.
  applyChange(context, { cashSession: undefined, sale: undefined, view: 'CASH', notice: closedCashNotice(closed.differenceAmount) });
  await reloadCounter(context);
}

export function CounterCash({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  return (
    <CashView
      cashSession={state.cashSession}
      cashHistory={state.cashHistory}
      sellerList={state.sellers}
      posContext={state.posContext}
      busy={state.busy}
      onOpen={(form) => void openCash(context, form)}
      onMovement={(kind) => void recordCashMovement(cashContextOf(context), context.counter.get().cashSession, kind)}
      onClose={() => void closeCash(context)}
      onChangeOperator={(operatorId) => void changeCashOperator(cashContextOf(context), context.counter.get().cashSession, operatorId)}
    />
  );
}
