// The exact-match rule shared by the online answer and the offline catalogue:
// a code matches a product through its sku, one of its barcodes, or a
// variant's sku or barcode; the variant is chosen only when a variant carries
// the code itself.

import type { Product } from '../../api/records';
import { codeKey, variantWithCode, type CatalogueMatch } from '../offline/offlineCatalogue';

function carriesCode(product: Product, key: string): boolean {
  const same = (code: unknown) => typeof code === 'string' && codeKey(code) === key;
  return (
    same(product.sku) ||
    (product.barcodes ?? []).some((barcode) => same(barcode?.code)) ||
    (product.variants ?? []).some(
      (variant) => same(variant?.sku) || (variant?.barcodes ?? []).some((barcode) => same(barcode?.code)),
    )
  );
}

/** The first product of the list that carries the (cleaned) code, with its matching variant. */
export function exactMatchIn(products: readonly Product[], code: string): CatalogueMatch | undefined {
  const key = codeKey(code);
  if (key === '') return undefined;
  const product = products.find((candidate) => carriesCode(candidate, key));
  return product === undefined ? undefined : { product, variant: variantWithCode(product, key) };
}
