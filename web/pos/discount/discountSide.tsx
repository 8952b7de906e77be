// The discount side as the counter screen runs it: the flow over the screen's
// flow context, and its dialog while it waits for the cashier.

import { useCallback, useState, type ReactNode } from 'react';
import { localStore } from '../../native/localStore';
import type { Cents } from '../../api/decimal';
import { worksOffline, type WorkspaceFlowContext } from '../workspace/flowContext';
import { applyManualDiscount } from './applyManualDiscount';
import { DiscountDialog } from './DiscountDialog';
import type { DiscountRequest } from './manualDiscount';

export interface DiscountRequestState {
  request: { base: Cents; resolve: (request: DiscountRequest | null) => void } | null;
  ask: (base: Cents) => Promise<DiscountRequest | null>;
  close: (request: DiscountRequest | null) => void;
}

/** The open discount dialog and the resolver of the flow waiting for it. */
export function useDiscountRequest(setOpen: (open: boolean) => void): DiscountRequestState {
  const [request, setRequest] = useState<DiscountRequestState['request']>(null);
  const ask = useCallback(
    (base: Cents) =>
      new Promise<DiscountRequest | null>((resolve) => {
        setRequest({ base, resolve });
        setOpen(true);
      }),
    [setOpen],
  );
  const close = useCallback(
    (given: DiscountRequest | null) => {
      setRequest((open) => {
        open?.resolve(given);
        return null;
      });
      setOpen(false);
    },
    [setOpen],
  );
  return { request, ask, close };
}

export interface DiscountSideParts {
  flowContext: WorkspaceFlowContext;
  latest: () => WorkspaceFlowContext;
  state: DiscountRequestState;
}

export function discountSide({ flowContext, latest, state }: DiscountSideParts): { applyDiscount: () => void; discountDialog: ReactNode } {
  const apply = async () => {
    const sale = await applyManualDiscount({
      api: flowContext.api,
      store: localStore,
      online: () => {
        const context = latest();
        return !worksOffline(context, context.sale());
      },
      snapshot: () => latest().snapshot,
      sale: () => latest().sale(),
      newId: flowContext.newId,
      run: flowContext.runOperation,
      showError: flowContext.setError,
      askPrompt: flowContext.askPrompt,
      askDiscount: state.ask,
    });
    if (sale) flowContext.setSale(sale);
  };
  return {
    applyDiscount: () => void apply(),
    discountDialog: state.request ? <DiscountDialog base={state.request.base} onClose={state.close} /> : null,
  };
}
