// What one catalogue's worker does, as plain functions over its messages: it
// reads one snapshot text (parse, record check, index), keeps the products,
// and answers the counter's offline searches with the matching products. The
// worker entry (catalogueWorker.ts) and the in-page stand-in of engines
// without workers both run this, so both answer the same.

import type { SnapshotHeader } from '../../native/snapshotRecords';
import { lookUpOffline, readSnapshotCatalogue, type OfflineCatalogue, type OfflineLookUp, type SnapshotOrigin } from './offlineCatalogue';

export type CatalogueRequest =
  | { kind: 'load'; text: string; origin: SnapshotOrigin }
  | { kind: 'lookUp'; ask: number; text: string; code: string };

export type CatalogueAnswer =
  | { kind: 'loaded'; header: SnapshotHeader }
  | { kind: 'refused'; message: string }
  | { kind: 'found'; ask: number; result: OfflineLookUp };

const NOTHING_FOUND: OfflineLookUp = { exact: undefined, list: [] };

/** A keeper of at most one catalogue: the first load fills it; a search before that finds nothing. */
export function createCatalogueKeeper(): (request: CatalogueRequest) => CatalogueAnswer {
  let catalogue: OfflineCatalogue | undefined;
  return (request) => {
    if (request.kind === 'lookUp') {
      const result = catalogue === undefined ? NOTHING_FOUND : lookUpOffline(catalogue, request.text, request.code);
      return { kind: 'found', ask: request.ask, result };
    }
    try {
      const read = readSnapshotCatalogue(request.text, request.origin);
      catalogue = read.catalogue;
      return { kind: 'loaded', header: read.header };
    } catch (failure) {
      return { kind: 'refused', message: failure instanceof Error ? failure.message : String(failure) };
    }
  };
}
