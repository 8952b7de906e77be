// The state of a screen in one place: a plain object with get, apply and
// subscribe, read by components through useSyncExternalStore. Flows read it
// with get() after every wait, so what they see is what the screen shows now.
//
// A change that changes nothing notifies no one, and a component may read a
// slice of the state: it is drawn again only when its slice changes. A key
// typed in the search field then redraws the field, not the cart beside it.

import { useMemo, useSyncExternalStore } from 'react';

export interface ScreenStore<S> {
  /** The state as it stands now. */
  get: () => S;
  /** Changes some fields; the screen redraws once per change, and not at all when every field already holds its value. */
  apply: (patch: Partial<S>) => void;
  subscribe: (listener: () => void) => () => void;
}

/** Whether the patch would leave every field as it is. */
function changesNothing<S extends object>(state: S, patch: Partial<S>): boolean {
  for (const key in patch) {
    if (!Object.is(patch[key], state[key])) return false;
  }
  return true;
}

export function createScreenStore<S extends object>(initial: S): ScreenStore<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    apply: (patch) => {
      if (changesNothing(state, patch)) return;
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Whether two slices hold the same values, field by field. */
function sameSlice<T extends object>(a: T, b: T): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && changesNothing(a, b);
}

/**
 * Reads a slice of the state, kept as long as its fields hold the same
 * values, so a change elsewhere hands back the very object drawn before.
 */
function sliceReader<S, T extends object>(store: ScreenStore<S>, select: (state: S) => T): () => T {
  let last: { state: S; slice: T } | undefined;
  return () => {
    const state = store.get();
    if (last !== undefined && last.state === state) return last.slice;
    const slice = select(state);
    last = { state, slice: last !== undefined && sameSlice(last.slice, slice) ? last.slice : slice };
    return last.slice;
  };
}

/** The store's state for drawing; the component redraws whenever it changes. */
export function useScreenStore<S>(store: ScreenStore<S>): S {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

/**
 * Some fields of the store's state, picked by `select` (a function of the
 * state alone, defined once outside the component); the component redraws
 * only when one of them changes.
 */
export function useScreenSlice<S, T extends object>(store: ScreenStore<S>, select: (state: S) => T): T {
  const read = useMemo(() => sliceReader(store, select), [store, select]);
  return useSyncExternalStore(store.subscribe, read, read);
}
