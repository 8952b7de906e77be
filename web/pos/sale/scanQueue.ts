// Scanned codes, handled one at a time in the order they were read: a code
// read while the previous one is still being searched or added waits its turn
// instead of being dropped.

export interface ScanQueue {
  push: (code: string) => void;
  /** Codes waiting, the one being handled excluded. */
  readonly waiting: number;
  /** Resolves when every code read so far has been handled. */
  idle: () => Promise<void>;
}

export function createScanQueue(handle: (code: string) => Promise<void>): ScanQueue {
  const waiting: string[] = [];
  let running: Promise<void> | undefined;

  async function drain(): Promise<void> {
    for (let code = waiting.shift(); code !== undefined; code = waiting.shift()) {
      try {
        await handle(code);
      } catch {
        // A failing code must not stop the ones behind it; the flows show their own failures.
      }
    }
  }

  return {
    push(code) {
      waiting.push(code);
      if (running === undefined) {
        running = drain().finally(() => {
          running = undefined;
        });
      }
    },
    get waiting() {
      return waiting.length;
    },
    idle: () => running ?? Promise.resolve(),
  };
}
