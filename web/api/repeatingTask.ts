/**
 * Runs the task at once, then again `delayMs` after each run has ended, until
 * stopped. Runs never overlap; a stop during a run prevents the next one.
 */
export function startRepeatingTask(
  task: () => Promise<unknown> | unknown,
  delayMs: number,
  onError: (failure: unknown) => void = (failure) => console.error(failure),
): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const run = async (): Promise<void> => {
    try {
      await task();
    } catch (failure) {
      try {
        onError(failure);
      } catch {
        // a failing error handler must not end the loop
      }
    }
    if (!stopped) timer = setTimeout(() => void run(), delayMs);
  };

  void run();
  return () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
  };
}
