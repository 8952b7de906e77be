// The history side as the counter screen runs it: its state, the screen's
// flow context and device set, and the sale-side flows the history calls
// (recovering a suspended sale, resuming an open one, the signed-account
// receipt), put together as the HistoryWorkspace the history's props are built from.

import type { Sale } from '../../api/records';
import type { DeviceSet } from '../../devices';
import { printSignedAccountReceipt } from '../finalise/printing';
import { DETAIL_NEEDS_CONNECTION_MESSAGE, recoverSuspendedSale, resumeOpenSale } from '../sale/saleStatusFlows';
import type { WorkspaceFlowContext } from '../workspace/flowContext';
import type { PosView } from '../workspace/workspaceTypes';
import type { HistoryWorkspace } from './historyWiring';
import type { HistoryState } from './useHistoryState';

export interface WorkspaceHistoryParts {
  flowContext: WorkspaceFlowContext;
  hardware: DeviceSet;
  busy: boolean;
  salesHistory: readonly Sale[];
  state: HistoryState;
  setView: (view: PosView) => void;
  /**
   * Settles a Payer attempt that a finished sale opened from the history has
   * already recorded; the payment side plugs its routine in here.
   */
  settlePayerAttempt?: (sale: Sale) => Promise<void>;
}

export function workspaceHistory(parts: WorkspaceHistoryParts): HistoryWorkspace {
  const { flowContext: context, state, setView } = parts;

  /** Loads a sale from the ERP into the summary, or (resume) an open one into the sale view. */
  async function openSaleDetail(saleId: string, resume = false): Promise<void> {
    if (resume) {
      const resumed = await resumeOpenSale(context, saleId);
      if (resumed === undefined) return;
      if ('resumed' in resumed) {
        setView('SALE');
        return;
      }
      state.setHistoryDetail(resumed.detail);
      setView('HISTORY');
      return;
    }
    if (!context.online) {
      context.setError(DETAIL_NEEDS_CONNECTION_MESSAGE);
      return;
    }
    const sale = await context.runOperation(() => context.api.sale(saleId));
    if (sale == null) return;
    if (sale.status === 'FINALIZED' && parts.settlePayerAttempt) await parts.settlePayerAttempt(sale);
    state.setHistoryDetail(sale);
    setView('HISTORY');
  }

  return {
    api: context.api,
    printer: parts.hardware.thermalPrinter,
    online: context.online,
    runOperation: context.runOperation,
    busy: parts.busy,
    salesHistory: parts.salesHistory,
    ...state,
    showNotice: context.notify,
    showError: context.setError,
    loadPosContext: context.loadPosContext,
    openSaleDetail,
    recoverSuspendedSale: async (sale) => {
      if (await recoverSuspendedSale(context, sale.id)) setView('SALE');
    },
    printSignedAccountReceipt: (sale, afterSale) =>
      printSignedAccountReceipt(
        { api: context.api, devices: parts.hardware, showError: context.setError, showNotice: context.notify },
        sale,
        afterSale,
      ),
  };
}
