// Test support: a whole snapshot turned into what the shell holds once it
// has loaded and adopted it, a header whose catalogue answers the searches.
// Each held snapshot keeps a catalogue of its own, so two snapshots of one
// test do not replace each other; `heldCatalogues` finds it by the header,
// in the shell's place.

import type { SnapshotHeader, SyncSnapshot } from '../../../native/snapshotRecords';
import { createSnapshotCatalogue, type CatalogueReader, type SnapshotCatalogue } from '../snapshotCatalogue';

const held = new WeakMap<SnapshotHeader, SnapshotCatalogue>();
const NOTHING: CatalogueReader = createSnapshotCatalogue({ workers: false }).catalogueOf(undefined);

export async function heldSnapshot(snapshot: SyncSnapshot, catalogue: SnapshotCatalogue = createSnapshotCatalogue()): Promise<SnapshotHeader> {
  const header = await catalogue.load({ text: JSON.stringify(snapshot) }, 'stored');
  if (header === undefined || !catalogue.adopt(header)) throw new Error('the snapshot was not taken into its catalogue');
  held.set(header, catalogue);
  return header;
}

/** The catalogue of any snapshot heldSnapshot made; one that finds nothing for another header. */
export const heldCatalogues: Pick<SnapshotCatalogue, 'catalogueOf'> = {
  catalogueOf: (header) => (header === undefined ? undefined : held.get(header))?.catalogueOf(header) ?? NOTHING,
};
