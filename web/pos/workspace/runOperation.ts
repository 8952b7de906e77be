// The wrapper of every ERP call and host command of the counter: the busy
// flag, the error bar emptied at the start and filled with the failure's own
// text, and no retry.

import { failureText } from '../../api/failureText';

export const OPERATION_FALLBACK_MESSAGE = 'Operação não concluída';

/** Runs one step with the busy flag and the error bar; undefined when it failed (the bar shows why). */
export type RunOperation = <T>(task: () => Promise<T>) => Promise<T | undefined>;

export interface OperationFrame {
  setBusy: (busy: boolean) => void;
  setError: (text: string) => void;
  /** A finalization under way keeps what the error bar shows. */
  finalizing: () => boolean;
}

export async function runOperation<T>(frame: OperationFrame, task: () => Promise<T>): Promise<T | undefined> {
  frame.setBusy(true);
  if (!frame.finalizing()) frame.setError('');
  try {
    return await task();
  } catch (failure) {
    frame.setError(failureText(failure, OPERATION_FALLBACK_MESSAGE));
    return undefined;
  } finally {
    frame.setBusy(false);
  }
}
