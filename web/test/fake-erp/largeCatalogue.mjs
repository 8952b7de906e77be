// @ts-check
// A large catalogue for the fake ERP's snapshot: products named
// "Produto 000000", "Produto 000001", ... in that order, so a search for
// "Produto 050000" finds one, "Produto 0500" a hundred, "Produto 05" ten
// thousand and "Produto" all of them. Each is sold by the unit at a price of
// its own and has one barcode ("2" and twelve digits) and a code of its own
// ("P" and six digits), neither of which any of those searches matches.

/**
 * The name of the product at `index`.
 * @param {number} index
 */
export const largeProductName = (index) => `Produto ${String(index).padStart(6, '0')}`;

/**
 * The barcode of the product at `index`.
 * @param {number} index
 */
export const largeProductBarcode = (index) => `2${String(index).padStart(12, '0')}`;

/**
 * `count` products, the first at `index` 0.
 * @param {number} count
 */
export function largeCatalogue(count) {
  const products = [];
  for (let index = 0; index < count; index++) {
    const cents = 100 + ((index * 7919) % 49_900);
    const price = `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;
    products.push({
      id: `product-large-${index}`,
      name: largeProductName(index),
      sku: `P${String(index).padStart(6, '0')}`,
      barcodes: [{ code: largeProductBarcode(index) }],
      variants: [],
      suggestedPrice: price,
      offlinePrice: price,
      baseUnitId: 'unit-un',
      allowPosPriceOverride: false,
    });
  }
  return products;
}
