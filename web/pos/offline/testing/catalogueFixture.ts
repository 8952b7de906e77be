// Test support: a whole snapshot turned into what the shell holds once it
// has loaded and adopted it, a header whose catalogue answers the searches.

import type { SnapshotHeader, SyncSnapshot } from '../../../native/snapshotRecords';
import { createSnapshotCatalogue, type SnapshotCatalogue } from '../snapshotCatalogue';

export async function heldSnapshot(snapshot: SyncSnapshot, catalogue: SnapshotCatalogue = createSnapshotCatalogue()): Promise<SnapshotHeader> {
  const header = await catalogue.load({ text: JSON.stringify(snapshot) }, 'stored');
  if (header === undefined || !catalogue.adopt(header)) throw new Error('the snapshot was not taken into its catalogue');
  return header;
}
