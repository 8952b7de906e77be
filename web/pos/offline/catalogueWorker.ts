// The module worker of one offline catalogue: the page starts one per
// snapshot, which reads it and keeps it (catalogueKeeper.ts); answers go back
// in the order asked.

import { createCatalogueHandler, type CatalogueAnswer } from './catalogueKeeper';
import { partJoiner, type CatalogueMessage } from './catalogueWire';

/** The worker's own global scope, as far as it is used here (the page's DOM types do not declare it). */
interface WorkerScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<CatalogueMessage>) => void): void;
  postMessage(answer: CatalogueAnswer, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const keep = createCatalogueHandler((answer, transfer) => scope.postMessage(answer, transfer ?? []));

const receive = partJoiner(keep);
scope.addEventListener('message', (event) => receive(event.data));
