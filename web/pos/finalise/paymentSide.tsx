// The payment side as the counter screen runs it: the flows of this folder
// over the screen's flow context, and the dialogs they draw.

import type { ReactNode } from 'react';
import type { Sale } from '../../api/records';
import { readUnsettledPayerAttempt, type DeviceSet } from '../../devices';
import { localStore } from '../../native/localStore';
import type { TerminalConfiguration } from '../../native/types';
import { PaymentDialog } from '../payment/PaymentDialog';
import { worksOffline, type WorkspaceFlowContext } from '../workspace/flowContext';
import type { FinaliseContext } from './finaliseContext';
import { FinalizingOverlay } from './FinalizingOverlay';
import { confirmPayment } from './finalizeSale';
import { openPayment } from './openPayment';
import { consultPayerResult, loadPayerAttempt, settlePayerAttempt } from './payerAttempt';
import { PayerRecoveryDialog } from './PayerRecoveryDialog';
import type { PaymentSideState } from './usePaymentState';

export interface PaymentSideParts {
  flowContext: WorkspaceFlowContext;
  /** The flow context of the latest render, for what a flow reads after a wait (the connection above all). */
  latest: () => WorkspaceFlowContext;
  state: PaymentSideState;
  hardware: DeviceSet;
  configuration: TerminalConfiguration;
  busy: boolean;
  errorText: string;
  paymentDialogOpen: boolean;
  setPaymentDialogOpen: (open: boolean) => void;
  payerRecoveryOpen: boolean;
  setPayerRecoveryOpen: (open: boolean) => void;
  openCalculator: () => void;
  /** Puts the finished sale at the top of the history. */
  addToHistory: (sale: Sale) => void;
  openSaleDetail: (saleId: string, resume: boolean) => Promise<void>;
}

export interface PaymentSide {
  openPayment: () => void;
  settlePayerAttempt: (sale: Sale) => Promise<void>;
  /** Reads the unsettled Payer attempt into the screen's state (after a cancellation, for its notice). */
  loadPayerAttempt: () => Promise<{ saleId: string } | null>;
  paymentDialog: ReactNode;
  payerRecoveryDialog: ReactNode;
  finalizingOverlay: ReactNode;
  payerButton: ReactNode;
}

export function paymentSide(parts: PaymentSideParts): PaymentSide {
  const { flowContext, state, hardware, configuration } = parts;
  const saleOnline = () => {
    const latest = parts.latest();
    return !worksOffline(latest, latest.sale());
  };
  const context: FinaliseContext = {
    api: flowContext.api,
    store: localStore,
    devices: hardware,
    configuration,
    online: saleOnline,
    snapshot: () => parts.latest().snapshot,
    identity: flowContext.identity,
    companyId: flowContext.companyId,
    cashSession: flowContext.cashSession() ?? null,
    posContext: flowContext.posContext(),
    now: flowContext.now,
    newId: flowContext.newId,
    readUnsettledPayerAttempt,
    run: flowContext.runOperation,
    showError: flowContext.setError,
    showNotice: flowContext.notify,
    setRows: state.setRows,
    setPayerLocked: state.setPayerLocked,
    setPendingPayerAttempt: state.setPendingPayerAttempt,
    setCurrentSale: flowContext.setSale,
    closeDialog: () => parts.setPaymentDialogOpen(false),
    reload: flowContext.loadPosContext,
  };

  const open = async () => {
    const next = await openPayment(context, flowContext.sale(), flowContext.cashSession(), state.read());
    if (!next) return;
    state.apply(next);
    parts.setPaymentDialogOpen(true);
  };

  const confirm = () => {
    const { rows, issueFiscal } = state.read();
    void confirmPayment(context, { sale: flowContext.sale(), rows, issueFiscal }, flowContext.holders, {
      setOverlay: state.setFinalizingOverlay,
      onFinished: (sale) => {
        parts.addToHistory(sale);
        flowContext.startNewSale();
      },
    });
  };

  const openRecovery = async () => {
    state.setPayerRecoveryMessage('');
    parts.setPayerRecoveryOpen(true);
    await flowContext.runOperation(() => loadPayerAttempt(context));
  };

  const consult = async () => {
    const result = await consultPayerResult(context, flowContext.sale()?.id);
    if (!result) return;
    if (result.releaseCurrentSale) {
      state.reset();
      parts.setPaymentDialogOpen(false);
    }
    state.setPayerRecoveryMessage(result.message);
  };

  const sale = flowContext.sale();
  const showPayerButton = configuration.tefMode === 'PAYER' || state.pendingPayerAttempt !== null;

  return {
    openPayment: () => void open(),
    settlePayerAttempt: (finished) => settlePayerAttempt(context, finished),
    loadPayerAttempt: () => loadPayerAttempt(context),
    paymentDialog:
      parts.paymentDialogOpen && sale ? (
        <PaymentDialog
          sale={sale}
          rows={state.rows}
          onRowsChange={state.setRows}
          busy={parts.busy}
          errorText={parts.errorText}
          payerLocked={state.payerLocked}
          pendingPayerAttempt={state.pendingPayerAttempt}
          issueFiscal={state.issueFiscal}
          onIssueFiscalChange={state.setIssueFiscal}
          online={flowContext.online}
          tefMode={configuration.tefMode}
          newId={flowContext.newId}
          onConfirm={confirm}
          onClose={() => parts.setPaymentDialogOpen(false)}
          onCalculator={parts.openCalculator}
        />
      ) : null,
    payerRecoveryDialog: parts.payerRecoveryOpen ? (
      <PayerRecoveryDialog
        attempt={state.pendingPayerAttempt}
        busy={parts.busy}
        errorText={parts.errorText}
        message={state.payerRecoveryMessage}
        onConsult={() => void consult()}
        onOpenSale={(saleId) => {
          parts.setPayerRecoveryOpen(false);
          void parts.openSaleDetail(saleId, true);
        }}
        onClose={() => parts.setPayerRecoveryOpen(false)}
      />
    ) : null,
    finalizingOverlay: state.finalizingOverlay ? <FinalizingOverlay /> : null,
    payerButton: showPayerButton ? (
      <button type="button" disabled={parts.busy} onClick={() => void openRecovery()}>
        Consultar pendência Payer
      </button>
    ) : null,
  };
}
