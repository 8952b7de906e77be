// The result list on a page of its own, with the style sheet, in the sale
// column's frame: a list of as many hits as the test asks for, whose rows
// come when the test lets them (at once unless held), and what the list
// gives back (the hits chosen, the failures) kept on window. The fourth hit
// has a name far too long for its row.

import { useSyncExternalStore } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../styles/app.css';
import type { Product } from '../../../api/records';
import { EMPTY_RESULT_LIST, rowOf, type ResultList, type ResultRow } from '../../offline/resultList';
import { ProductResults } from '../ProductResults';

/** The fourth hit's name. */
const LONG_NAME =
  'Produto 000004 Biscoito recheado sabor chocolate com morango e baunilha, pacote família com doze unidades sortidas, ' +
  'embalagem econômica de um quilo e duzentos gramas, edição especial de fim de ano com brinde colecionável';

interface ResultListProbe {
  /** Shows a list of `count` hits; every third hit has two variants. */
  show(count: number): void;
  /** Draws the column as the touch mode does (44 px controls), or not. */
  touch(on: boolean): void;
  longName: string;
  /** Rows asked for from now on wait until release() (held) or fail with the text (failing). */
  hold(): void;
  fail(text: string): void;
  release(): void;
  /** How many rows calls were made, and the widest window one asked for. */
  reads: number;
  widestRead: number;
  chosen: [number, string | null][];
  failures: string[];
}

declare global {
  interface Window {
    resultListProbe: ResultListProbe;
  }
}

function productAt(index: number): Product {
  const number = String(index + 1).padStart(6, '0');
  const withVariants = index % 3 === 2;
  return {
    id: `product-${number}`,
    sku: `SKU${number}`,
    name: index === 3 ? LONG_NAME : `Produto ${number}`,
    suggestedPrice: `${(index % 90) + 1}.90`,
    allowPosPriceOverride: false,
    variants: withVariants
      ? [
          { id: `variant-${number}-p`, sku: `SKU${number}P`, name: 'Pequeno' },
          { id: `variant-${number}-g`, sku: `SKU${number}G`, name: 'Grande' },
        ]
      : [],
  } as unknown as Product;
}

let mode: 'answer' | 'hold' | { failing: string } = 'answer';
let held: (() => void)[] = [];

function syntheticList(count: number): ResultList {
  return {
    count,
    rows(start, end) {
      window.resultListProbe.reads += 1;
      window.resultListProbe.widestRead = Math.max(window.resultListProbe.widestRead, end - start);
      const rows: ResultRow[] = [];
      for (let index = start; index < Math.min(end, count); index += 1) rows.push(rowOf(productAt(index)));
      if (typeof mode === 'object') return Promise.reject(new Error(mode.failing));
      if (mode === 'hold') return new Promise((resolve) => held.push(() => resolve(rows)));
      return new Promise((resolve) => setTimeout(() => resolve(rows), 0));
    },
    product: (index) => Promise.resolve(productAt(index)),
  };
}

let shown: ResultList = EMPTY_RESULT_LIST;
const listeners = new Set<() => void>();
const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

window.resultListProbe = {
  show(count) {
    shown = count === 0 ? EMPTY_RESULT_LIST : syntheticList(count);
    for (const listener of listeners) listener();
  },
  touch(on) {
    document.querySelector('.sale-layout')?.classList.toggle('touch-mode', on);
  },
  longName: LONG_NAME,
  hold() {
    mode = 'hold';
  },
  fail(text) {
    mode = { failing: text };
  },
  release() {
    mode = 'answer';
    const waiting = held;
    held = [];
    for (const resolve of waiting) resolve();
  },
  reads: 0,
  widestRead: 0,
  chosen: [],
  failures: [],
};

function Page() {
  const list = useSyncExternalStore(subscribe, () => shown);
  return (
    <section className="sale-layout" style={{ height: '100vh' }}>
      <div className="sale-main">
        <form className="sale-search" role="search" onSubmit={(event) => event.preventDefault()}>
          <input id="pos-search" aria-label="Buscar produto" />
          <button type="submit">Buscar</button>
          <button type="button">Nova venda</button>
        </form>
        <ProductResults
          list={list}
          onChoose={(index, variantId) => window.resultListProbe.chosen.push([index, variantId ?? null])}
          onRowsFailed={(text) => window.resultListProbe.failures.push(text)}
        />
        <button type="button" id="after-results">
          Depois da lista
        </button>
      </div>
    </section>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);
