// The cash side as the counter screen runs it: the cash flows over the
// screen's flow context, and the cash view.

import type { ReactNode } from 'react';
import type { CashSession, Seller } from '../../api/records';
import type { DeviceSet } from '../../devices';
import { localStore } from '../../native/localStore';
import type { WorkspaceFlowContext } from '../workspace/flowContext';
import type { PosView } from '../workspace/workspaceTypes';
import { changeCashOperator, closeCashSession, closedCashNotice, openCashSession, recordCashMovement, type CashContext } from './cashFlows';
import { CashView } from './CashView';

export interface CashSideParts {
  flowContext: WorkspaceFlowContext;
  hardware: DeviceSet;
  busy: boolean;
  cashSession: CashSession | undefined;
  setCashSession: (session: CashSession | undefined) => void;
  cashHistory: readonly CashSession[];
  sellerList: readonly Seller[];
  setView: (view: PosView) => void;
}

export function cashSide(parts: CashSideParts): { cashView: ReactNode } {
  const { flowContext } = parts;
  const context: CashContext = {
    api: flowContext.api,
    store: localStore,
    devices: parts.hardware,
    online: flowContext.online,
    snapshot: flowContext.snapshot,
    identity: flowContext.identity,
    terminalId: flowContext.terminalId,
    posContext: flowContext.posContext(),
    now: flowContext.now,
    newId: flowContext.newId,
    run: flowContext.runOperation,
    showError: flowContext.setError,
    showNotice: flowContext.notify,
    askPrompt: flowContext.askPrompt,
    reload: flowContext.loadPosContext,
  };

  const open = async (form: { warehouseId: string; amount: string }) => {
    const session = await openCashSession(context, form);
    if (session) parts.setCashSession(session);
  };

  const close = async () => {
    const closed = await closeCashSession(context, flowContext.cashSession());
    if (!closed) return;
    parts.setCashSession(undefined);
    // The sale being built belongs to the closed session: it is dropped without asking the ERP.
    flowContext.setSale(undefined);
    parts.setView('CASH');
    flowContext.notify(closedCashNotice(closed.differenceAmount));
    await flowContext.loadPosContext();
  };

  return {
    cashView: (
      <CashView
        cashSession={parts.cashSession}
        cashHistory={parts.cashHistory}
        sellerList={parts.sellerList}
        posContext={flowContext.posContext()}
        busy={parts.busy}
        onOpen={(form) => void open(form)}
        onMovement={(kind) => void recordCashMovement(context, flowContext.cashSession(), kind)}
        onClose={() => void close()}
        onChangeOperator={(operatorId) => void changeCashOperator(context, flowContext.cashSession(), operatorId)}
      />
    ),
  };
}
