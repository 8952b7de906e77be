// The state of a screen in one place: a plain object with get, apply and
// subscribe, read by components through useSyncExternalStore. Flows read it
// with get() after every wait, so what they see is what the screen shows now.

import { useSyncExternalStore } from 'react';

export interface ScreenStore<S> {
  /** The state as it stands now. */
  get: () => S;
  /** Changes some fields; the screen redraws once per change. */
  apply: (patch: Partial<S>) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createScreenStore<S extends object>(initial: S): ScreenStore<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    apply: (patch) => {
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The store's state for drawing; the component redraws whenever it changes. */
export function useScreenStore<S>(store: ScreenStore<S>): S {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}
