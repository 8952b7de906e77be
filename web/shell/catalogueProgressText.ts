// The words of an activation's catalogue line: what it is doing and, while
// products are read, how many of about how many. The count is estimated from
// the bytes read until the last one is in, so it is said as an estimate.

import type { CatalogueProgress } from '../pos/offline/snapshotCatalogue';

export const CATALOGUE_LOADING_TEXT = 'Carregando o catálogo de produtos…';

const count = (value: number) => value.toLocaleString('pt-BR');

export function catalogueProgressText(progress: CatalogueProgress): string {
  switch (progress.stage) {
    case 'downloading':
      return 'Baixando o catálogo…';
    case 'reading':
      return progress.total === undefined
        ? `Lendo produtos: ${count(progress.products)}`
        : `Lendo produtos: ${count(progress.products)} de cerca de ${count(progress.total)}`;
    case 'saving':
      return 'Salvando o catálogo…';
  }
}

/** The bar's value of its maximum: products read of the estimate; none (a bar that only moves) without a count. */
export function catalogueProgressValue(progress: CatalogueProgress): { value: number; max: number } | undefined {
  if (progress.stage !== 'reading' || progress.total === undefined) return undefined;
  return { value: progress.products, max: progress.total };
}
