// Where a catalogue's requests go: a module worker of the built page, or the
// same handler in the page where the engine has none (answering on a later
// turn all the same). A worker's death, however it ends, is told once: its
// error event, or the lock it holds let go with it.

import { createCatalogueHandler, type CatalogueAnswer, type CatalogueRequest, type ReadAnswer } from './catalogueKeeper';
import { partedSender } from './catalogueWire';

export interface CataloguePort {
  post(request: CatalogueRequest, transfer?: Transferable[]): void;
  close(): void;
}

export type Deliver = (answer: CatalogueAnswer) => void;

/** A keeper holding its catalogue; where its answers and its failure go is told when it is put to use. */
export interface Keeper {
  post(request: CatalogueRequest): void;
  close(): void;
  attach(deliver: Deliver, broken: () => void): void;
}

export function inPagePort(deliver: Deliver): CataloguePort {
  let open = true;
  const keep = createCatalogueHandler((answer) => {
    if (open) deliver(answer);
  });
  return {
    post(request) {
      void Promise.resolve().then(() => {
        if (open) keep(request);
      });
    },
    close() {
      open = false;
    },
  };
}

function lockName(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return `pdv-catalogue-${Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

/**
 * A worker on the built page's own asset; undefined where the engine has
 * none. `broken` is told once when it fails or ends without being closed: by
 * its error event, or (however it ended) when the lock it holds is let go.
 */
export function workerPort(deliver: Deliver, broken: () => void): CataloguePort | undefined {
  if (typeof Worker === 'undefined') return undefined;
  let worker: Worker;
  try {
    worker = new Worker(new URL('./catalogueWorker.ts', import.meta.url), { type: 'module', name: 'catalogue' });
  } catch {
    return undefined;
  }
  let open = true;
  const fail = () => {
    if (!open) return;
    open = false;
    worker.terminate();
    broken();
  };
  const lock = lockName();
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  worker.addEventListener('message', (event: MessageEvent<CatalogueAnswer>) => {
    if (event.data.kind === 'holding') void locks?.request(lock, fail);
    else if (open) deliver(event.data);
  });
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    fail();
  });
  worker.addEventListener('messageerror', fail);
  if (locks !== undefined) worker.postMessage({ kind: 'hold', lock } satisfies CatalogueRequest);
  const sendParted = partedSender(
    (message) => worker.postMessage(message),
    () => open,
  );
  return {
    post(request, transfer) {
      if (request.kind === 'load') sendParted(request);
      else if (open) worker.postMessage(request, transfer ?? []);
    },
    close() {
      open = false;
      worker.terminate();
    },
  };
}

export function isReadAnswer(answer: CatalogueAnswer): answer is ReadAnswer {
  return ['loaded', 'refused', 'empty', 'fetched', 'unreachable'].includes(answer.kind);
}
