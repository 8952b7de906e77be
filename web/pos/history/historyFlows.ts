// The history's actions on one listed sale, over the counter's context: the
// summary, continuing an open sale, the prints and returns. Each reads the
// connection and the printer from the store and applies what it changed;
// failures of calls are already on the error bar.

import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { requireRecord } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import { recoverSuspendedSale } from '../sale/saleStatusFlows';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import { closeReturnDialog, showReturnDialog, showSaleSummary } from '../workspace/counterChanges';
import { reloadCounter } from '../workspace/loadPosContext';
import { readSaleAgain, resumeOpenSale } from '../workspace/resumeSale';
import { buildNonFiscalReceipt } from './nonFiscalReceipt';
import { buildReturnRequest, type ReturnFormValues } from './returnRequest';

export const SECOND_COPY_OFFLINE = 'A segunda via exige conexão com o servidor.';
export const RETURN_OFFLINE = 'Trocas e devoluções exigem conexão com o servidor.';
export const RETURN_DONE = 'Devolução concluída e crédito disponibilizado ao cliente.';
export const EXCHANGE_DONE = 'Troca concluída e vinculada à nova venda.';

/**
 * "Resumo": online the sale is read again from the ERP (a finished sale that
 * records the approved Payer attempt settles it); offline the listed record
 * is shown.
 */
export async function openSaleSummary(context: CounterContext, listed: Sale): Promise<void> {
  if (!context.counter.get().online) {
    applyChange(context, showSaleSummary(listed));
    return;
  }
  const sale = await readSaleAgain(context, listed.id);
  if (sale !== undefined) applyChange(context, showSaleSummary(sale));
}

/** "Continuar venda": a suspended sale is recovered, an open one resumed. */
export async function continueSale(context: CounterContext, sale: Sale): Promise<void> {
  if (sale.status === 'SUSPENDED') await recoverSuspendedSale(context, sale.id);
  else await resumeOpenSale(context, sale.id);
}

/** Prints the ERP's receipt of the sale once, as the ERP sent it. */
export async function printSecondCopy(context: CounterContext, sale: Sale): Promise<void> {
  if (!context.counter.get().online) {
    context.showError(SECOND_COPY_OFFLINE);
    return;
  }
  const receipt = await context.run(async () => requireRecord(await context.api.saleReceipt(sale.id)));
  if (receipt === undefined) return;
  const { thermalPrinter } = context.counter.get().devices;
  const printed = await context.run(async () => {
    await thermalPrinter.print(receipt);
    return true;
  });
  if (printed) applyChange(context, { notice: `Segunda via da venda ${sale.number} enviada para impressão.` });
}

/** Prints the copy built on the terminal: from the ERP's current record, or offline from the listed one. */
export async function printNonFiscalCopy(context: CounterContext, sale: Sale): Promise<void> {
  let record: Sale = sale;
  if (context.counter.get().online) {
    const answer = await context.run(() => context.api.sale(sale.id));
    if (answer === undefined) return;
    // An empty answer names no sale to print: the client's own words, as for an unreadable one.
    if (answer === null) {
      context.showError(INVALID_ANSWER_MESSAGE);
      return;
    }
    record = answer;
  }
  const { thermalPrinter } = context.counter.get().devices;
  const printed = await context.run(async () => {
    await thermalPrinter.print(buildNonFiscalReceipt(record));
    return true;
  });
  if (printed) applyChange(context, { notice: `Comprovante não fiscal da venda ${sale.number} enviado para impressão.` });
}

/** "Trocar/devolver": the sale is read again for the return dialog. */
export async function openReturn(context: CounterContext, sale: Sale): Promise<void> {
  if (!context.counter.get().online) {
    context.showError(RETURN_OFFLINE);
    return;
  }
  const loaded = await context.run(() => context.api.sale(sale.id));
  if (loaded !== undefined && loaded !== null) applyChange(context, showReturnDialog(loaded));
}

/** Sends the return or exchange of the sale in the dialog; once done the dialog closes and the lists load again. */
export async function submitReturn(context: CounterContext, form: ReturnFormValues): Promise<void> {
  const sale = context.counter.get().returnSale;
  if (!sale) return;
  const built = buildReturnRequest(sale, form);
  if ('error' in built) {
    context.showError(built.error);
    return;
  }
  const answer = await context.run(() => context.api.createSaleReturn(sale.id, built.request));
  if (answer === undefined || answer === null) return;
  applyChange(context, { ...closeReturnDialog(), notice: form.type === 'RETURN' ? RETURN_DONE : EXCHANGE_DONE });
  await reloadCounter(context);
}
