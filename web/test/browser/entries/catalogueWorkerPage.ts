// The offline catalogue in a real engine: the page's client with its module
// worker, and the same client kept in the page, over one snapshot text.
// Sets window.catalogueProbe for the test to call.

import { catalogueOf, createSnapshotCatalogue } from '../../../pos/offline/snapshotCatalogue';
import type { SnapshotOrigin } from '../../../pos/offline/offlineCatalogue';

declare global {
  interface Window {
    catalogueProbe: {
      lookUps(text: string, origin: SnapshotOrigin, workers: boolean, asks: [string, string][]): Promise<unknown>;
      workerSeen: () => boolean;
    };
  }
}

let workerSeen = false;
const RealWorker = window.Worker;
window.Worker = class extends RealWorker {
  constructor(url: string | URL, options?: WorkerOptions) {
    super(url, options);
    workerSeen = true;
  }
};

window.catalogueProbe = {
  async lookUps(text, origin, workers, asks) {
    const catalogue = createSnapshotCatalogue({ workers });
    try {
      const header = await catalogue.load(text, origin);
      if (header === undefined) return { header: null };
      catalogue.adopt(header);
      const found = await Promise.all(asks.map(([search, code]) => catalogueOf(header).lookUp(search, code)));
      return { header, found };
    } catch (failure) {
      return { refused: failure instanceof Error ? failure.message : String(failure) };
    }
  },
  workerSeen: () => workerSeen,
};
