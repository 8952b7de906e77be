// The history view of the counter and its return dialog, drawn from the
// counter's store, their buttons wired to the history's flows over the
// counter's context.

import { printSignedAccountReceipt } from '../finalize/printing';
import { useScreenStore } from '../../ui/screenStore';
import { applyChange, perform, type CounterContext } from '../workspace/counterContext';
import { chooseReturnType, closeReturnDialog, closeSaleSummary } from '../workspace/counterChanges';
import { reloadCounter } from '../workspace/loadPosContext';
import { shellFact, useShellFact } from '../workspace/shellFacts';
import { HistoryScreen } from './HistoryScreen';
import { continueSale, openReturn, openSaleSummary, printNonFiscalCopy, printSecondCopy, submitReturn } from './historyFlows';
import { ReturnDialog } from './ReturnDialog';

export function CounterHistory({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  const online = useShellFact(context.shell, shellFact.online);
  return (
    <HistoryScreen
      sales={state.salesHistory}
      busy={state.busy}
      online={online}
      detail={state.historyDetail}
      onRefresh={() => void reloadCounter(context)}
      onDetail={(sale) => void perform(context, openSaleSummary, sale)}
      onCloseDetail={() => applyChange(context, closeSaleSummary())}
      onRecover={(sale) => void perform(context, continueSale, sale)}
      onPrint={(sale) => void perform(context, printSecondCopy, sale)}
      onPrintNonFiscal={(sale) => void perform(context, printNonFiscalCopy, sale)}
      onPrintSignedAccount={(sale) => void perform(context, printSignedAccountReceipt, sale, false)}
      onReturn={(sale) => void perform(context, openReturn, sale)}
    />
  );
}

/** The return dialog while a sale is open in it, keyed by the sale, so another sale starts a new form. */
export function CounterReturnDialog({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  const sale = state.returnSale;
  if (!sale) return null;
  return (
    <ReturnDialog
      key={sale.id}
      sale={sale}
      returnType={state.returnType}
      history={state.salesHistory}
      busy={state.busy}
      onTypeChange={(type) => applyChange(context, chooseReturnType(type))}
      onCancel={() => applyChange(context, closeReturnDialog())}
      onSubmit={(form) => void perform(context, submitReturn, form)}
    />
  );
}
