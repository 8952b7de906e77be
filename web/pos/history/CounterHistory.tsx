// The history view of the counter: the history's props built from the
// counter's store and context, and the sale-side flows the history calls
// (recovering a suspended sale, resuming an open one, the signed-account
// receipt, the summary of a sale read from the ERP).

import type { Sale } from '../../api/records';
import { settlePayerAttempt } from '../finalise/payerAttempt';
import { printSignedAccountReceipt } from '../finalise/printing';
import { DETAIL_NEEDS_CONNECTION_MESSAGE, recoverSuspendedSale, resumeOpenSale } from '../sale/saleStatusFlows';
import { useScreenStore } from '../../ui/screenStore';
import type { CounterContext } from '../workspace/counterContext';
import type { CounterState } from '../workspace/counterState';
import { reloadCounter } from '../workspace/loadPosContext';
import { HistoryScreen } from './HistoryScreen';
import { historyScreenProps, returnDialogProps, type HistoryWorkspace } from './historyWiring';
import { ReturnDialog } from './ReturnDialog';

/** Loads a sale from the ERP into the summary, or (resume) an open one into the sale view. */
export async function openSaleDetail(context: CounterContext, saleId: string, resume = false): Promise<void> {
  const { counter } = context;
  if (resume) {
    const resumed = await resumeOpenSale(context, saleId);
    if (resumed === undefined) return;
    if ('resumed' in resumed) counter.apply({ view: 'SALE' });
    else counter.apply({ historyDetail: resumed.detail, view: 'HISTORY' });
    return;
  }
  if (!counter.get().online) {
    context.showError(DETAIL_NEEDS_CONNECTION_MESSAGE);
    return;
  }
  const sale = await context.run(() => context.api.sale(saleId));
  if (sale == null) return;
  if (sale.status === 'FINALIZED') await settlePayerAttempt(context, sale);
  counter.apply({ historyDetail: sale, view: 'HISTORY' });
}

function historyWorkspace(context: CounterContext, state: CounterState): HistoryWorkspace {
  const { counter } = context;
  return {
    api: context.api,
    printer: state.devices.thermalPrinter,
    online: state.online,
    run: context.run,
    busy: state.busy,
    salesHistory: state.salesHistory,
    historyDetail: state.historyDetail,
    setHistoryDetail: (historyDetail) => counter.apply({ historyDetail }),
    returnSale: state.returnSale,
    setReturnSale: (returnSale) => counter.apply({ returnSale }),
    returnType: state.returnType,
    setReturnType: (returnType) => counter.apply({ returnType }),
    showNotice: context.showNotice,
    showError: context.showError,
    reload: () => reloadCounter(context),
    openSaleDetail: (saleId, resume) => openSaleDetail(context, saleId, resume),
    recoverSuspendedSale: async (sale: Sale) => {
      if (await recoverSuspendedSale(context, sale.id)) counter.apply({ view: 'SALE' });
    },
    printSignedAccountReceipt: (sale, afterSale) => printSignedAccountReceipt(context, sale, afterSale),
  };
}

export function CounterHistory({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  return <HistoryScreen {...historyScreenProps(historyWorkspace(context, state))} />;
}

/** The return dialog, keyed by its sale, so another sale starts a new form. */
export function CounterReturnDialog({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  const dialog = returnDialogProps(historyWorkspace(context, state));
  return dialog && <ReturnDialog key={dialog.sale.id} {...dialog} />;
}
