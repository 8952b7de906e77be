// The counter's own keys (F3, F4, F6, F10), held back while a dialog that
// owns the keyboard is open or a finalisation runs.

import { useEffect } from 'react';

export type WorkspaceKey = 'F3' | 'F4' | 'F6' | 'F10';

export function useWorkspaceKeys(blocked: boolean, handlers: Record<WorkspaceKey, () => void>): void {
  // Registered again after every redraw, so the handlers always see the latest state.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (blocked) return;
      const handler = (handlers as Partial<Record<string, () => void>>)[event.key];
      if (handler === undefined) return;
      event.preventDefault();
      handler();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  });
}
