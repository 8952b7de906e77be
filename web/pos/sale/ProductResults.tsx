// The search hits under the search field: "Adicionar", or a variant select.

import type { Product } from '../../api/records';
import { formatMoney } from '../../api/decimalText';

interface ProductResultsProps {
  products: readonly Product[];
  onAdd: (product: Product, variantId: string | undefined) => void;
}

export function ProductResults({ products, onAdd }: ProductResultsProps) {
  if (products.length === 0) return null;
  return (
    <ul className="product-results">
      {products.map((product) => (
        <li key={product.id}>
          <div>
            <b>{product.name}</b>
            <small>
              {product.sku} · {product.allowPosPriceOverride ? 'Informar preço ao adicionar' : formatMoney(product.suggestedPrice)}
            </small>
          </div>
          {(product.variants ?? []).length > 0 ? (
            <select
              aria-label={`Variação de ${product.name}`}
              value=""
              onChange={(event) => {
                if (event.target.value !== '') onAdd(product, event.target.value);
              }}
            >
              <option value="">Escolher variação</option>
              {(product.variants ?? []).map((variant) => (
                <option key={variant.id} value={variant.id}>
                  {variant.name}
                </option>
              ))}
            </select>
          ) : (
            <button type="button" onClick={() => onAdd(product, undefined)}>
              Adicionar
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}
