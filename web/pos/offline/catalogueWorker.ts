// The module worker of one offline catalogue: the page starts one to read a
// snapshot and one to keep it (catalogueKeeper.ts); answers go back in the
// order asked.

import { createCatalogueKeeper, type CatalogueAnswer } from './catalogueKeeper';
import { partJoiner, type CatalogueMessage } from './catalogueWire';

/** The worker's own global scope, as far as it is used here (the page's DOM types do not declare it). */
interface WorkerScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<CatalogueMessage>) => void): void;
  postMessage(answer: CatalogueAnswer, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const keep = createCatalogueKeeper((answer, transfer) => scope.postMessage(answer, transfer ?? []));

const receive = partJoiner(keep);
scope.addEventListener('message', (event) => receive(event.data));
