// The history's actions on one listed sale. Each is a plain async function
// over an explicit context: the ERP client, the printer port, whether the ERP
// can be reached, and the counter's run (busy flag and error bar).
// They answer what the workspace should show or keep; their own checks come
// back as an error text, failures of calls are already on the error bar.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import type { ThermalPrinterPort } from '../../devices';
import type { RunOperation } from '../workspace/runOperation';
import { buildNonFiscalReceipt } from './nonFiscalReceipt';
import { buildReturnRequest, type ReturnFormValues } from './returnRequest';

export const SECOND_COPY_OFFLINE = 'A segunda via exige conexão com o servidor.';
export const RETURN_OFFLINE = 'Trocas e devoluções exigem conexão com o servidor.';
export const RETURN_DONE = 'Devolução concluída e crédito disponibilizado ao cliente.';
export const EXCHANGE_DONE = 'Troca concluída e vinculada à nova venda.';


export interface HistoryFlowContext {
  api: Pick<CentralApiClient, 'sale' | 'saleReceipt' | 'createSaleReturn'>;
  printer: Pick<ThermalPrinterPort, 'print'>;
  online: boolean;
  run: RunOperation;
}

/** What a flow leaves to show: a notice, an error of its own check, or nothing. */
export interface HistoryOutcome {
  notice?: string;
  error?: string;
}

/** Prints the ERP's receipt of the sale once, as the ERP sent it. */
export async function printSecondCopy(context: HistoryFlowContext, sale: Sale): Promise<HistoryOutcome> {
  if (!context.online) return { error: SECOND_COPY_OFFLINE };
  const receipt = await context.run(() => context.api.saleReceipt(sale.id));
  if (receipt === undefined) return {};
  const printed = await context.run(async () => {
    await context.printer.print(receipt);
    return true;
  });
  return printed ? { notice: `Segunda via da venda ${sale.number} enviada para impressão.` } : {};
}

/** Prints the copy built on the terminal: from the ERP's current record, or offline from the listed one. */
export async function printNonFiscalCopy(context: HistoryFlowContext, sale: Sale): Promise<HistoryOutcome> {
  let record: Sale | undefined = sale;
  if (context.online) {
    record = await context.run(() => context.api.sale(sale.id));
    if (record === undefined) return {};
  }
  const source = record;
  const printed = await context.run(async () => {
    await context.printer.print(buildNonFiscalReceipt(source));
    return true;
  });
  return printed ? { notice: `Comprovante não fiscal da venda ${sale.number} enviado para impressão.` } : {};
}

/** Loads the sale for the return dialog; the sale to show there, or why not. */
export async function openReturn(
  context: HistoryFlowContext,
  sale: Sale,
): Promise<{ returnSale?: Sale; error?: string }> {
  if (!context.online) return { error: RETURN_OFFLINE };
  const loaded = await context.run(() => context.api.sale(sale.id));
  return loaded === undefined ? {} : { returnSale: loaded };
}

/** Sends the return or exchange; completed tells the workspace to close the dialog and reload. */
export async function submitReturn(
  context: HistoryFlowContext,
  sale: Sale | null | undefined,
  form: ReturnFormValues,
): Promise<HistoryOutcome & { completed: boolean }> {
  if (!sale) return { completed: false };
  const built = buildReturnRequest(sale, form);
  if ('error' in built) return { completed: false, error: built.error };
  const answer = await context.run(() => context.api.createSaleReturn(sale.id, built.request));
  if (answer == null) return { completed: false };
  return { completed: true, notice: form.type === 'RETURN' ? RETURN_DONE : EXCHANGE_DONE };
}
