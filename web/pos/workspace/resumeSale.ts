// A sale of the history read again from the ERP ("Resumo", "Continuar venda"
// of an open sale, "Ver venda original" of a Payer attempt), since another
// terminal may have finished it meanwhile. A finished sale whose payments
// record the approved Payer charge settles that attempt on the way, whichever
// of these opened it: until then every other sale's Payer card is refused.

import { isPayerTef } from '../../devices';
import type { Sale } from '../../api/records';
import { applyChange, type CounterContext } from './counterContext';
import { resumedSale, showSaleSummary } from './counterChanges';

export const DETAIL_NEEDS_CONNECTION_MESSAGE = 'Detalhes históricos exigem conexão.';
export const PAYER_SETTLED_NOTICE = 'Pagamento Payer já gravado nesta venda. Conciliação local concluída sem nova cobrança.';

/**
 * A finished sale whose payments carry the approved Payer transaction: the
 * attempt is marked used without a new charge. A failure is left on the
 * error bar and the caller goes on.
 */
export async function settlePayerAttempt(
  context: Pick<CounterContext, 'counter' | 'run' | 'showNotice' | 'showError'>,
  sale: { id: string; payments?: { reference?: string | null }[] | null },
): Promise<void> {
  const { tef } = context.counter.get().devices;
  if (!isPayerTef(tef)) return;
  await context.run(async () => {
    const attempt = await tef.unsettled();
    const transactionId = attempt?.authorization?.transactionId;
    if (!attempt || attempt.saleId !== sale.id || attempt.status !== 'APPROVED' || !transactionId) return;
    if (!(sale.payments ?? []).some((payment) => payment.reference === transactionId)) return;
    await tef.completeSale(sale.id);
    applyChange(context, { notice: PAYER_SETTLED_NOTICE });
  });
}

/** The sale as the ERP holds it now, its Payer attempt settled when it is finished; undefined when there is none to show. */
export async function readSaleAgain(context: CounterContext, saleId: string): Promise<Sale | undefined> {
  const sale = await context.run(() => context.api.sale(saleId));
  if (sale === undefined || sale === null) return undefined;
  if (sale.status === 'FINALIZED') await settlePayerAttempt(context, sale);
  return sale;
}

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
  const answer = await readSaleAgain(context, saleId);
  if (answer === undefined) return;
  const open = answer.status === 'DRAFT' || answer.status === 'PRE_SALE';
  applyChange(context, open ? resumedSale(answer) : showSaleSummary(answer));
}
