// How a screen's state changes: a flow hands back one change, applyChange
// writes it to the screen's store, and perform runs a flow and applies what
// it hands back. Every screen (the shell, the counter, the device centre)
// binds this one pair to its own context: where its store lies, and what of
// a change goes elsewhere (the counter's notice goes to the shell's bar).

import type { ScreenStore } from './screenStore';

export interface ScreenChanges<C, Change> {
  /** Applies a change: the one way the screen's state changes. */
  applyChange: (context: C, change: Change) => void;
  /** Runs a flow and applies the one change it hands back: how the screen starts a flow. */
  perform: <D extends C, A extends unknown[]>(context: D, flow: (context: D, ...args: A) => Promise<Change>, ...args: A) => Promise<void>;
}

/**
 * The pair for one screen: `storeOf` finds the store in the context, and
 * `fieldsOf` gives the fields of the state a change sets, after handing on
 * what of it is not the store's.
 */
export function screenChanges<C, S extends object, Change>(
  storeOf: (context: C) => ScreenStore<S>,
  fieldsOf: (context: C, change: Change) => Partial<S>,
): ScreenChanges<C, Change> {
  function applyChange(context: C, change: Change): void {
    storeOf(context).apply(fieldsOf(context, change));
  }
  async function perform<D extends C, A extends unknown[]>(
    context: D,
    flow: (context: D, ...args: A) => Promise<Change>,
    ...args: A
  ): Promise<void> {
    applyChange(context, await flow(context, ...args));
  }
  return { applyChange, perform };
}

/** A change that is nothing but fields of the state, as the shell's and the device centre's are. */
export function onlyFields<C, S>(_context: C, change: Partial<S>): Partial<S> {
  return change;
}
