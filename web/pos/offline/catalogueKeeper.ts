// What one catalogue's worker does, as plain functions over its messages: it
// reads one snapshot text (parse, record check, index), keeps the products,
// and answers the counter's offline searches with the matching products. The
// worker entry (catalogueWorker.ts) and the in-page stand-in of engines
// without workers both run this, so both answer the same.

import { snapshotHeaderOf, type SnapshotHeader, type SyncSnapshot } from '../../native/snapshotRecords';
import {
  buildOfflineCatalogue,
  lookUpOffline,
  readSnapshot,
  type OfflineCatalogue,
  type OfflineLookUp,
  type SnapshotOrigin,
} from './offlineCatalogue';

export type CatalogueRequest =
  | { kind: 'load'; text: string; origin: SnapshotOrigin }
  | { kind: 'lookUp'; ask: number; text: string; code: string };

export type CatalogueAnswer =
  | { kind: 'loaded'; header: SnapshotHeader }
  | { kind: 'refused'; message: string }
  | { kind: 'found'; ask: number; result: OfflineLookUp };

const NOTHING_FOUND: OfflineLookUp = { exact: undefined, list: [] };

export interface CatalogueKeeper {
  (request: CatalogueRequest): CatalogueAnswer;
  /**
   * Builds the index of the snapshot read last, if not built yet. A load
   * answers once the text is read and checked, so the page can save the
   * snapshot while the index is built; the worker builds it right after that
   * answer, and a search builds it first if it comes before.
   */
  index(): void;
}

/** A keeper of at most one catalogue: the first load fills it; a search before that finds nothing. */
export function createCatalogueKeeper(): CatalogueKeeper {
  let catalogue: OfflineCatalogue | undefined;
  let unindexed: SyncSnapshot | undefined;
  const index = (): void => {
    if (unindexed === undefined) return;
    catalogue = buildOfflineCatalogue(unindexed);
    unindexed = undefined;
  };
  const keep = (request: CatalogueRequest): CatalogueAnswer => {
    if (request.kind === 'lookUp') {
      index();
      const result = catalogue === undefined ? NOTHING_FOUND : lookUpOffline(catalogue, request.text, request.code);
      return { kind: 'found', ask: request.ask, result };
    }
    try {
      unindexed = readSnapshot(request.text, request.origin);
      return { kind: 'loaded', header: snapshotHeaderOf(unindexed) };
    } catch (failure) {
      return { kind: 'refused', message: failure instanceof Error ? failure.message : String(failure) };
    }
  };
  return Object.assign(keep, { index });
}
