// How the workspace hands its state to the history: the props of
// HistoryScreen and of ReturnDialog, built from the workspace's state, its
// run and the sale-side flows the history calls.

import type { ReturnType, Sale } from '../../api/records';
import type { ReturnDialogProps } from './ReturnDialog';
import type { HistoryScreenProps } from './HistoryScreen';
import {
  openReturn,
  printNonFiscalCopy,
  printSecondCopy,
  submitReturn,
  type HistoryFlowContext,
  type HistoryOutcome,
} from './historyFlows';

/** The sale in the summary dialog, the sale in the return dialog and the chosen operation type. */
export interface HistoryState {
  historyDetail: Sale | null;
  setHistoryDetail: (sale: Sale | null) => void;
  returnSale: Sale | null;
  setReturnSale: (sale: Sale | null) => void;
  returnType: ReturnType;
  setReturnType: (type: ReturnType) => void;
}

export interface HistoryWorkspace extends HistoryFlowContext, HistoryState {
  busy: boolean;
  salesHistory: readonly Sale[];
  showNotice: (text: string) => void;
  showError: (text: string) => void;
  /** Loads the counter's lists again. */
  reload: () => unknown;
  /** Loads a sale from the ERP into the summary, or (resume) into the sale view. */
  openSaleDetail: (saleId: string, resume?: boolean) => unknown;
  recoverSuspendedSale: (sale: Sale) => unknown;
  /** Prints the ERP's signed-account receipt; the history calls it outside the after-sale flow. */
  printSignedAccountReceipt: (sale: Sale, afterSale: boolean) => unknown;
}

function show(workspace: HistoryWorkspace, outcome: HistoryOutcome) {
  if (outcome.error) workspace.showError(outcome.error);
  if (outcome.notice) workspace.showNotice(outcome.notice);
}

export function historyScreenProps(workspace: HistoryWorkspace): HistoryScreenProps {
  return {
    sales: workspace.salesHistory,
    busy: workspace.busy,
    online: workspace.online,
    detail: workspace.historyDetail,
    onRefresh: () => void workspace.reload(),
    onDetail: (sale) => {
      if (workspace.online) void workspace.openSaleDetail(sale.id);
      else workspace.setHistoryDetail(sale);
    },
    onCloseDetail: () => workspace.setHistoryDetail(null),
    onRecover: (sale) => {
      if (sale.status === 'SUSPENDED') void workspace.recoverSuspendedSale(sale);
      else void workspace.openSaleDetail(sale.id, true);
    },
    onPrint: (sale) => void printSecondCopy(workspace, sale).then((outcome) => show(workspace, outcome)),
    onPrintNonFiscal: (sale) => void printNonFiscalCopy(workspace, sale).then((outcome) => show(workspace, outcome)),
    onPrintSignedAccount: (sale) => void workspace.printSignedAccountReceipt(sale, false),
    onReturn: (sale) =>
      void openReturn(workspace, sale).then(({ returnSale, error }) => {
        if (error) workspace.showError(error);
        if (returnSale) {
          workspace.setReturnSale(returnSale);
          workspace.setReturnType('RETURN');
        }
      }),
  };
}

/**
 * The return dialog's props while a sale is open in it; null while it is
 * closed. Draw it keyed by the sale's id, so another sale starts a new form.
 */
export function returnDialogProps(workspace: HistoryWorkspace): ReturnDialogProps | null {
  const sale = workspace.returnSale;
  if (!sale) return null;
  return {
    sale,
    returnType: workspace.returnType,
    history: workspace.salesHistory,
    busy: workspace.busy,
    onTypeChange: workspace.setReturnType,
    onCancel: () => workspace.setReturnSale(null),
    onSubmit: (form) =>
      void submitReturn(workspace, sale, form).then((outcome) => {
        show(workspace, outcome);
        if (outcome.completed) {
          workspace.setReturnSale(null);
          void workspace.reload();
        }
      }),
  };
}
