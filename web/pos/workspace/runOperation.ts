// The wrapper of every ERP call and host command of the counter: the busy
// flag while it runs, and what it ended with handed back as a value, with a
// failure's own text for the flow to show in the change it hands back. There
// is no retry.

import { failureText } from '../../api/failureText';

export const OPERATION_FALLBACK_MESSAGE = 'Operação não concluída';

/** What a run ended with: the task's value, or the words of its failure. */
export type Ran<T> = { ok: true; value: T } | { ok: false; error: string };

/** Runs one step with the busy flag; a failure is handed back, never thrown. */
export type RunOperation = <T>(task: () => Promise<T>) => Promise<Ran<T>>;

export interface OperationFrame {
  /** The operation starts: the busy flag, and what the screen empties at its start. */
  started: () => void;
  /** The operation ended, however it ended. */
  ended: () => void;
}

export async function runOperation<T>(frame: OperationFrame, task: () => Promise<T>): Promise<Ran<T>> {
  frame.started();
  try {
    return { ok: true, value: await task() };
  } catch (failure) {
    return { ok: false, error: failureText(failure, OPERATION_FALLBACK_MESSAGE) };
  } finally {
    frame.ended();
  }
}
