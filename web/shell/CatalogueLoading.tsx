// The activation's catalogue line: what it is doing, how many products of
// about how many, and a bar of the same. The page draws the numbers the
// catalogue's worker reports; nothing here grows with the catalogue.

import type { CatalogueProgress } from '../pos/offline/snapshotCatalogue';
import { CATALOGUE_LOADING_TEXT, catalogueProgressText, catalogueProgressValue } from './catalogueProgressText';

export function CatalogueLoading({ progress }: { progress: CatalogueProgress }) {
  const text = catalogueProgressText(progress);
  const measured = catalogueProgressValue(progress);
  return (
    <div className="form-notice catalogue-progress">
      <strong role="status">{CATALOGUE_LOADING_TEXT}</strong>
      <span>{text}</span>
      <progress aria-label="Progresso do catálogo" aria-valuetext={text} value={measured?.value} max={measured?.max} />
    </div>
  );
}
