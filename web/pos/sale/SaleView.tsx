// The SALE view's layout: the search row, the results and the cart in the
// main column, the summary column beside them. Each part is drawn by its own
// component, so a change of one draws that one alone.

import type { ReactNode } from 'react';

interface SaleViewProps {
  search: ReactNode;
  results: ReactNode;
  cart: ReactNode;
  summary: ReactNode;
}

export function SaleView({ search, results, cart, summary }: SaleViewProps) {
  return (
    <section className="sale-layout">
      <div className="sale-main">
        {search}
        {results}
        {cart}
      </div>
      {summary}
    </section>
  );
}
