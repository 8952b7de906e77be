// A stand-in for the workspace around the history, for component tests: it
// holds the state the workspace holds, runs calls with a busy flag and an
// error bar, and wires the history exactly as the workspace does.

import { useState } from 'react';
import type { CentralApiClient } from '../../api/centralApiClient';
import { failureText } from '../../api/failureText';
import type { ReturnType, Sale } from '../../api/records';
import type { PrintDocument } from '../../devices';
import { HistoryScreen } from './HistoryScreen';
import { ReturnDialog } from './ReturnDialog';
import { historyScreenProps, returnDialogProps } from './historyWiring';

export interface HarnessProps {
  api: CentralApiClient;
  online: boolean;
  businessUnitId: string;
  initialSales: Sale[];
  printed: PrintDocument[];
  /** Makes the printer fail with this text. */
  printerFailure?: string;
  calls: string[];
}

export function HistoryHarness({ api, online, businessUnitId, initialSales, printed, printerFailure, calls }: HarnessProps) {
  const [salesHistory, setSalesHistory] = useState(initialSales);
  const [historyDetail, setHistoryDetail] = useState<Sale | null>(null);
  const [returnSale, setReturnSale] = useState<Sale | null>(null);
  const [returnType, setReturnType] = useState<ReturnType>('RETURN');
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [notice, setNotice] = useState('');

  async function run<T>(task: () => Promise<T>): Promise<T | undefined> {
    setBusy(true);
    setErrorText('');
    try {
      return await task();
    } catch (failure) {
      setErrorText(failureText(failure, 'Operação não concluída'));
      return undefined;
    } finally {
      setBusy(false);
    }
  }

  const workspace = {
    api,
    online,
    busy,
    run,
    printer: {
      print: (document: PrintDocument) => {
        if (printerFailure) return Promise.reject(new Error(printerFailure));
        printed.push(document);
        return Promise.resolve();
      },
    },
    salesHistory,
    historyDetail,
    setHistoryDetail,
    returnSale,
    setReturnSale,
    returnType,
    setReturnType,
    showNotice: setNotice,
    showError: setErrorText,
    reload: async () => {
      calls.push('reload');
      const sales = await run(() => api.sales(businessUnitId));
      if (sales) setSalesHistory(sales);
    },
    openSaleDetail: async (saleId: string, resume = false) => {
      calls.push(`openSaleDetail ${saleId}${resume ? ' resume' : ''}`);
      const sale = await run(() => api.sale(saleId));
      if (sale && !resume) setHistoryDetail(sale);
    },
    recoverSuspendedSale: (sale: Sale) => calls.push(`recoverSuspendedSale ${sale.id}`),
    printSignedAccountReceipt: (sale: Sale, afterSale: boolean) => calls.push(`printSignedAccountReceipt ${sale.id} ${afterSale}`),
  };
  const dialog = returnDialogProps(workspace);

  return (
    <div>
      {errorText && (
        <p className="pos-error" role="alert">
          {errorText}
        </p>
      )}
      {!errorText && notice && (
        <p className="pos-notice" role="status">
          {notice}
        </p>
      )}
      <HistoryScreen {...historyScreenProps(workspace)} />
      {dialog && <ReturnDialog key={dialog.sale.id} {...dialog} />}
    </div>
  );
}
