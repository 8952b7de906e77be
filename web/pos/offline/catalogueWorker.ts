// The module worker of one offline catalogue: the page posts it one snapshot
// text and then its searches; the answers go back in the order asked.

import { createCatalogueKeeper, type CatalogueAnswer } from './catalogueKeeper';
import { partJoiner, type CatalogueMessage } from './catalogueWire';

/** The worker's own global scope, as far as it is used here (the page's DOM types do not declare it). */
interface WorkerScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<CatalogueMessage>) => void): void;
  postMessage(answer: CatalogueAnswer): void;
}

const scope = self as unknown as WorkerScope;
const keep = createCatalogueKeeper();

const receive = partJoiner((request) => {
  scope.postMessage(keep(request));
  // After the answer: the page saves a new snapshot while its index is built.
  keep.index();
});

scope.addEventListener('message', (event) => receive(event.data));
