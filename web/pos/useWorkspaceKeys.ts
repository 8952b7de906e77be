// The counter's own keys (F3, F4, F6, F10), held back while a dialog that
// owns the keyboard is open or a finalisation runs. Whether they are held
// back is read when the key is pressed, so a key right after a dialog closes
// is taken.

import { useEffect } from 'react';
import { openPaymentDialog } from '../finalise/openPayment';
import type { CounterContext } from './counterContext';
import { reloadCounter } from './loadPosContext';

export type WorkspaceKey = 'F3' | 'F4' | 'F6' | 'F10';

export function keysHeldBack(context: Pick<CounterContext, 'counter' | 'holders'>): boolean {
  const state = context.counter.get();
  return (
    context.holders.finalizing ||
    state.finalizing ||
    state.paymentDialogOpen ||
    state.payerRecoveryOpen ||
    state.historyDetail !== null ||
    state.discountRequest !== null ||
    state.prompt !== undefined
  );
}

function keyHandlers(context: CounterContext): Record<WorkspaceKey, () => void> {
  const { counter } = context;
  return {
    F3: () => counter.apply({ view: 'SALE' }),
    F4: () => counter.apply({ view: 'CASH' }),
    F6: () => {
      counter.apply({ view: 'HISTORY' });
      void reloadCounter(context);
    },
    F10: () => void openPaymentDialog(context),
  };
}

export function useWorkspaceKeys(context: CounterContext): void {
  useEffect(() => {
    const handlers: Partial<Record<string, () => void>> = keyHandlers(context);
    const onKeyDown = (event: KeyboardEvent) => {
      const handler = handlers[event.key];
      if (handler === undefined || keysHeldBack(context)) return;
      event.preventDefault();
      handler();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [context]);
}
