// The SALE view: search row, results, cart and summary column.

import type { Sale } from '../../api/records';
import type { ResultList } from '../offline/resultList';
import { CartTable } from './CartTable';
import { ProductResults } from './ProductResults';
import { SaleSummary, type SaleSummaryProps } from './SaleSummary';

export interface SaleViewProps extends SaleSummaryProps {
  sale: Sale | undefined;
  searchText: string;
  productResults: ResultList;
  onSearchText: (text: string) => void;
  onSearch: () => void;
  onNewSale: () => void;
  /** A hit of the result list chosen, by its place in the list. */
  onChooseHit: (index: number, variantId: string | undefined) => void;
  /** The result list could not give the rows in view. */
  onResultsFailed: (text: string) => void;
  onQuantity: (lineId: string, quantity: number | undefined) => void;
}

export function SaleView(props: SaleViewProps) {
  return (
    <section className="sale-layout">
      <div className="sale-main">
        <form
          className="sale-search"
          role="search"
          onSubmit={(event) => {
            event.preventDefault();
            props.onSearch();
          }}
        >
          <input
            id="pos-search"
            aria-label="Buscar produto"
            placeholder="F1 · Código, SKU ou nome do produto"
            autoFocus
            autoComplete="off"
            value={props.searchText}
            onChange={(event) => props.onSearchText(event.target.value)}
          />
          <button type="submit">Buscar</button>
          <button type="button" disabled={props.busy} onClick={props.onNewSale}>
            Nova venda
          </button>
        </form>
        <ProductResults list={props.productResults} onChoose={props.onChooseHit} onRowsFailed={props.onResultsFailed} />
        <CartTable sale={props.sale} onQuantity={props.onQuantity} />
      </div>
      <SaleSummary {...props} />
    </section>
  );
}
