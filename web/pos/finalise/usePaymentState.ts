// The payment side's state on the counter screen: the dialog's rows and flags,
// the pending Payer attempt and its dialog's text, and the finalising cover.

import { useCallback, useEffect, useRef, useState } from 'react';
import { readUnsettledPayerAttempt, type PayerAttempt, type TefPort } from '../../devices';
import type { PaymentRow } from '../payment/paymentRow';
import type { PaymentState } from './openPayment';
import { loadPayerAttempt } from './payerAttempt';

export const PAYER_READ_FAILED_TEXT = 'Não foi possível ler a pendência local. Abra a consulta Payer para verificar.';

export interface PaymentSideState {
  rows: PaymentRow[];
  setRows: (rows: PaymentRow[]) => void;
  /** The sale the rows were built for. */
  rowsSaleId: string;
  payerLocked: boolean;
  setPayerLocked: (locked: boolean) => void;
  issueFiscal: boolean;
  setIssueFiscal: (issue: boolean) => void;
  pendingPayerAttempt: PayerAttempt | null;
  setPendingPayerAttempt: (attempt: PayerAttempt | null) => void;
  payerRecoveryMessage: string;
  setPayerRecoveryMessage: (message: string) => void;
  finalizingOverlay: boolean;
  setFinalizingOverlay: (shown: boolean) => void;
  /** The state as it stands now, for flows that read it after a wait. */
  read: () => PaymentState;
  apply: (state: PaymentState) => void;
  /** A new sale starts with no rows, no Payer lock and no NFC-e. */
  reset: () => void;
}

export function usePaymentState(tef: TefPort): PaymentSideState {
  const [rows, setRowsState] = useState<PaymentRow[]>([]);
  const [rowsSaleId, setRowsSaleId] = useState('');
  const [payerLocked, setPayerLockedState] = useState(false);
  const [issueFiscal, setIssueFiscalState] = useState(false);
  const [pendingPayerAttempt, setPendingPayerAttempt] = useState<PayerAttempt | null>(null);
  const [payerRecoveryMessage, setPayerRecoveryMessage] = useState('');
  const [finalizingOverlay, setFinalizingOverlay] = useState(false);
  const mirror = useRef<PaymentState>({ rows: [], saleId: '', payerLocked: false, issueFiscal: false });

  const setRows = useCallback((next: PaymentRow[]) => {
    mirror.current = { ...mirror.current, rows: next };
    setRowsState(next);
  }, []);
  const setPayerLocked = useCallback((locked: boolean) => {
    mirror.current = { ...mirror.current, payerLocked: locked };
    setPayerLockedState(locked);
  }, []);
  const setIssueFiscal = useCallback((issue: boolean) => {
    mirror.current = { ...mirror.current, issueFiscal: issue };
    setIssueFiscalState(issue);
  }, []);
  const apply = useCallback((state: PaymentState) => {
    mirror.current = state;
    setRowsState(state.rows);
    setRowsSaleId(state.saleId);
    setPayerLockedState(state.payerLocked);
    setIssueFiscalState(state.issueFiscal);
  }, []);
  const reset = useCallback(() => apply({ rows: [], saleId: '', payerLocked: false, issueFiscal: false }), [apply]);
  const read = useCallback(() => mirror.current, []);

  // The pending attempt is read at mount and whenever the card terminal changes.
  useEffect(() => {
    let current = true;
    loadPayerAttempt({
      devices: { tef },
      readUnsettledPayerAttempt,
      setPendingPayerAttempt: (attempt) => {
        if (current) setPendingPayerAttempt(attempt);
      },
    }).catch(() => {
      if (current) setPayerRecoveryMessage(PAYER_READ_FAILED_TEXT);
    });
    return () => {
      current = false;
    };
  }, [tef]);

  return {
    rows,
    setRows,
    rowsSaleId,
    payerLocked,
    setPayerLocked,
    issueFiscal,
    setIssueFiscal,
    pendingPayerAttempt,
    setPendingPayerAttempt,
    payerRecoveryMessage,
    setPayerRecoveryMessage,
    finalizingOverlay,
    setFinalizingOverlay,
    read,
    apply,
    reset,
  };
}
