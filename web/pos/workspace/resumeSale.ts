// A sale of the history read again from the ERP ("Resumo", "Continuar venda"
// of an open sale, "Ver venda original" of a Payer attempt), since another
// terminal may have finished it meanwhile. A finished sale whose payments
// record the approved Payer charge settles that attempt on the way, whichever
// of these opened it: until then every other sale's Payer card is refused.

import { isPayerTef } from '../../devices';
import type { Sale } from '../../api/records';
import { saleIsEditable, type CounterContext } from './counterContext';
import { resumedSale, showSaleSummary } from './counterChanges';
import type { CounterChange } from './counterState';

export const DETAIL_NEEDS_CONNECTION_MESSAGE = 'Detalhes históricos exigem conexão.';
export const PAYER_SETTLED_NOTICE = 'Pagamento Payer já gravado nesta venda. Conciliação local concluída sem nova cobrança.';

/**
 * A finished sale whose payments carry the approved Payer transaction: the
 * attempt is marked used without a new charge, and the notice says so. A
 * failure hands back its words and the caller goes on.
 */
async function settlePayerAttempt(
  context: Pick<CounterContext, 'shell' | 'run'>,
  sale: { id: string; payments?: { reference?: string | null }[] | null },
): Promise<CounterChange> {
  const { tef } = context.shell.get().devices;
  if (!isPayerTef(tef)) return {};
  const settled = await context.run(async () => {
    const attempt = await tef.unsettled();
    const transactionId = attempt?.authorization?.transactionId;
    if (!attempt || attempt.saleId !== sale.id || attempt.status !== 'APPROVED' || !transactionId) return false;
    if (!(sale.payments ?? []).some((payment) => payment.reference === transactionId)) return false;
    await tef.completeSale(sale.id);
    return true;
  });
  if (!settled.ok) return { error: settled.error };
  return settled.value ? { notice: PAYER_SETTLED_NOTICE } : {};
}

/**
 * The sale as the ERP holds it now, drawn by `show`, its Payer attempt
 * settled on the way when it is finished; nothing when there is none to show.
 */
export async function readSaleAgain(context: CounterContext, saleId: string, show: (sale: Sale) => CounterChange): Promise<CounterChange> {
  const answer = await context.run(() => context.api.sale(saleId));
  if (!answer.ok) return { error: answer.error };
  const sale = answer.value;
  if (sale === null) return {};
  const settled = sale.status === 'FINALIZED' ? await settlePayerAttempt(context, sale) : {};
  return { ...settled, ...show(sale) };
}

/**
 * A sale still open becomes the current sale on the sale view, replacing
 * whatever sale is there; any other opens in the history's summary.
 */
export async function resumeOpenSale(context: CounterContext, saleId: string): Promise<CounterChange> {
  if (!context.shell.get().online) return { error: DETAIL_NEEDS_CONNECTION_MESSAGE };
  return readSaleAgain(context, saleId, (answer) => (saleIsEditable(answer) ? resumedSale(answer) : showSaleSummary(answer)));
}
