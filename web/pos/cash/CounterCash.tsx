// The cash view of the counter, drawn from the counter's store, its buttons
// wired to the cash flows over the counter's context.

import { useScreenStore } from '../../ui/screenStore';
import { perform, type CounterContext } from '../workspace/counterContext';
import { changeCashOperator, closeCashSession, openCashSession, recordCashMovement } from './cashFlows';
import { CashView } from './CashView';

export function CounterCash({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  return (
    <CashView
      cashSession={state.cashSession}
      cashHistory={state.cashHistory}
      sellerList={state.sellers}
      posContext={state.posContext}
      busy={state.busy}
      onOpen={(form) => void perform(context, openCashSession, form)}
      onMovement={(kind) => void perform(context, recordCashMovement, kind)}
      onClose={() => void perform(context, closeCashSession)}
      onChangeOperator={(operatorId) => void perform(context, changeCashOperator, operatorId)}
    />
  );
}
