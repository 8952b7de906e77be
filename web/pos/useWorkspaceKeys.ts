// The counter's own keys (F3, F4, F6, F10), held back while a dialog that
// owns the keyboard is open or a finalization runs. Whether they are held
// back is read when the key is pressed, so a key right after a dialog closes
// is taken.

import { useEffect } from 'react';
import { openPaymentDialog } from './finalize/openPayment';
import { perform, type CounterContext } from './workspace/counterContext';
import { keysHeldBack } from './workspace/heldBack';
import { showCounterView } from './workspace/loadPosContext';

export type WorkspaceKey = 'F3' | 'F4' | 'F6' | 'F10';

function keyHandlers(context: CounterContext): Record<WorkspaceKey, () => void> {
  return {
    F3: () => showCounterView(context, 'SALE'),
    F4: () => showCounterView(context, 'CASH'),
    F6: () => showCounterView(context, 'HISTORY'),
    F10: () => void perform(context, openPaymentDialog),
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
