// The history's actions on one listed sale, over the counter's context: the
// summary, continuing an open sale, the prints and returns. Each reads the
// connection and the printer from the store and hands back what it changed,
// with the words of a call that failed.

import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import { requireRecord } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import type { PrintDocument } from '../../devices';
import { recoverSuspendedSale } from '../sale/saleStatusFlows';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import { returnRecorded, showReturnDialog, showSaleSummary } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';
import { loadCounter } from '../workspace/loadPosContext';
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
export async function openSaleSummary(context: CounterContext, listed: Sale): Promise<CounterChange> {
  if (!context.shell.get().online) return showSaleSummary(listed);
  return readSaleAgain(context, listed.id, showSaleSummary);
}

/** "Continuar venda": a suspended sale is recovered, an open one resumed. */
export async function continueSale(context: CounterContext, sale: Sale): Promise<CounterChange> {
  return sale.status === 'SUSPENDED' ? recoverSuspendedSale(context, sale.id) : resumeOpenSale(context, sale.id);
}

/**
 * Prints on the counter's printer; the notice when it printed, the words of
 * the failure when it did not (a document that cannot be built too).
 */
async function printAndTell(context: CounterContext, document: () => PrintDocument, notice: string): Promise<CounterChange> {
  const { thermalPrinter } = context.shell.get().devices;
  const printed = await context.run(() => thermalPrinter.print(document()));
  return printed.ok ? { notice } : { error: printed.error };
}

/** Prints the ERP's receipt of the sale once, as the ERP sent it. */
export async function printSecondCopy(context: CounterContext, sale: Sale): Promise<CounterChange> {
  if (!context.shell.get().online) return { error: SECOND_COPY_OFFLINE };
  const receipt = await context.run(async () => requireRecord(await context.api.saleReceipt(sale.id)));
  if (!receipt.ok) return { error: receipt.error };
  return printAndTell(context, () => receipt.value, `Segunda via da venda ${sale.number} enviada para impressão.`);
}

/** Prints the copy built on the terminal: from the ERP's current record, or offline from the listed one. */
export async function printNonFiscalCopy(context: CounterContext, sale: Sale): Promise<CounterChange> {
  let record: Sale = sale;
  if (context.shell.get().online) {
    const answer = await context.run(() => context.api.sale(sale.id));
    if (!answer.ok) return { error: answer.error };
    // An empty answer names no sale to print: the client's own words, as for an unreadable one.
    if (answer.value === null) return { error: INVALID_ANSWER_MESSAGE };
    record = answer.value;
  }
  return printAndTell(context, () => buildNonFiscalReceipt(record), `Comprovante não fiscal da venda ${sale.number} enviado para impressão.`);
}

/** "Trocar/devolver": the sale is read again for the return dialog. */
export async function openReturn(context: CounterContext, sale: Sale): Promise<CounterChange> {
  if (!context.shell.get().online) return { error: RETURN_OFFLINE };
  const loaded = await context.run(() => context.api.sale(sale.id));
  if (!loaded.ok) return { error: loaded.error };
  return loaded.value === null ? {} : showReturnDialog(loaded.value);
}

/** Sends the return or exchange of the sale in the dialog; once done the dialog closes and the lists load again. */
export async function submitReturn(context: CounterContext, form: ReturnFormValues): Promise<CounterChange> {
  const sale = context.counter.get().returnSale;
  if (!sale) return {};
  const built = buildReturnRequest(sale, form);
  if ('error' in built) return { error: built.error };
  const answer = await context.run(() => context.api.createSaleReturn(sale.id, built.request));
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null) return {};
  applyChange(context, returnRecorded(form.type === 'RETURN' ? RETURN_DONE : EXCHANGE_DONE));
  return loadCounter(context);
}
