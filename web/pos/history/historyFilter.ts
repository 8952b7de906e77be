// Which listed sales the history shows, and the three figures over them.

import type { Sale } from '../../api/records';
import { addCents, centsOr, type Cents } from '../../api/decimal';
import { isOpenSale } from './saleFacts';

/** The status filter's choices, in the order the list offers them ('' = all). */
export const HISTORY_STATUS_FILTERS: readonly string[] = ['FINALIZED', 'DRAFT', 'SUSPENDED', 'PRE_SALE', 'CANCELLED'];

const lower = (text: string) => text.toLocaleLowerCase('pt-BR');

/** The sales that pass the status filter and whose "number customer" text holds the search. */
export function filterSales<T extends Pick<Sale, 'number' | 'status' | 'customer'>>(
  sales: readonly T[],
  search: string,
  status: string,
): T[] {
  const needle = lower(search.trim());
  return sales.filter((sale) => {
    if (status !== '' && sale.status !== status) return false;
    const haystack = lower(`${sale.number ?? ''} ${sale.customer?.name ?? ''}`);
    return haystack.includes(needle);
  });
}

export interface HistorySummary {
  finalizedCount: number;
  finalizedTotal: Cents;
  openCount: number;
}

/** The figures of the shown list (not of the cash session's closing). */
export function summarizeSales(sales: readonly Pick<Sale, 'status' | 'total'>[]): HistorySummary {
  const finalized = sales.filter((sale) => sale.status === 'FINALIZED');
  return {
    finalizedCount: finalized.length,
    finalizedTotal: addCents(...finalized.map((sale) => centsOr(sale.total))),
    openCount: sales.filter(isOpenSale).length,
  };
}
