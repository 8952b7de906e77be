// The workspace's state for the history side: the sale in the summary dialog,
// the sale in the return dialog and the chosen operation type.

import { useState } from 'react';
import type { ReturnType, Sale } from '../../api/records';

export interface HistoryState {
  historyDetail: Sale | null;
  setHistoryDetail: (sale: Sale | null) => void;
  returnSale: Sale | null;
  setReturnSale: (sale: Sale | null) => void;
  returnType: ReturnType;
  setReturnType: (type: ReturnType) => void;
}

export function useHistoryState(): HistoryState {
  const [historyDetail, setHistoryDetail] = useState<Sale | null>(null);
  const [returnSale, setReturnSale] = useState<Sale | null>(null);
  const [returnType, setReturnType] = useState<ReturnType>('RETURN');
  return { historyDetail, setHistoryDetail, returnSale, setReturnSale, returnType, setReturnType };
}
