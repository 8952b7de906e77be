// Taking up a sale of the history again ("Continuar venda" of an open sale,
// "Ver venda original" of a Payer attempt): the sale is read from the ERP,
// since another terminal may have finished it meanwhile.

import { applyChange, type CounterContext } from './counterContext';
import { resumedSale, showSaleSummary } from './counterChanges';

export const DETAIL_NEEDS_CONNECTION_MESSAGE = 'Detalhes históricos exigem conexão.';

/**
 * A sale still open (DRAFT or PRE_SALE) becomes the current sale on the sale
 * view, replacing whatever sale is there; any other opens in the history's
 * summary.
 */
export async function resumeOpenSale(context: CounterContext, saleId: string): Promise<void> {
  if (!context.counter.get().online) {
    context.showError(DETAIL_NEEDS_CONNECTION_MESSAGE);
    return;
  }
  const answer = await context.run(() => context.api.sale(saleId));
  if (answer === undefined || answer === null) return;
  const open = answer.status === 'DRAFT' || answer.status === 'PRE_SALE';
  applyChange(context, open ? resumedSale(answer) : showSaleSummary(answer));
}
