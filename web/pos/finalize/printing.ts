// Printing after a sale: the sale is already recorded, so a printer failure
// is told to the operator and never undoes or repeats anything. Each print
// hands back what it has to show, for the flow that asked to apply.

import { requireRecord } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import { failureText } from '../../api/failureText';
import type { PrintDocument } from '../../devices';
import { formatMoney } from '../../api/decimalText';
import type { CounterContext } from '../workspace/counterContext';
import type { CounterChange } from '../workspace/counterState';

type PrintContext = Pick<CounterContext, 'shell'>;

/** The configured number of copies, one after the other; the first failure stops them. */
export async function printWithCopies(context: PrintContext, document: PrintDocument): Promise<CounterChange> {
  const { configuration, devices } = context.shell.get();
  const copies = Math.max(1, Math.trunc(Number(configuration.printCopies)) || 1);
  for (let copy = 0; copy < copies; copy += 1) {
    try {
      await devices.thermalPrinter.print(document);
    } catch (failure) {
      return { error: `A venda foi concluída, mas a impressão falhou: ${failureText(failure, 'verifique a impressora')}` };
    }
  }
  return {};
}

/** The ERP's signed-account receipt: after the sale, or from the history ("Comprovante de conta assinada"). */
export async function printSignedAccountReceipt(
  context: PrintContext & Pick<CounterContext, 'api'>,
  sale: Sale,
  afterSale: boolean,
): Promise<CounterChange> {
  try {
    const document = requireRecord(await context.api.signedAccountReceipt(sale.id));
    await context.shell.get().devices.thermalPrinter.print(document);
    return afterSale ? {} : { notice: `Comprovante de conta assinada da venda ${sale.number} enviado para impressão.` };
  } catch (failure) {
    const prefix = afterSale ? `Venda ${sale.number} concluída. ` : '';
    return {
      error: `${prefix}O comprovante de conta assinada não foi impresso: ${failureText(failure, 'verifique a impressora')}. Reimprima em Histórico › Comprovante de conta assinada.`,
    };
  }
}

/** The receipt of a sale completed offline, until the ERP issues its own. */
export function provisionalReceipt(sale: Sale, issueFiscal: boolean): PrintDocument {
  return {
    title: 'COMPROVANTE NÃO FISCAL',
    cut: true,
    lines: [
      { text: sale.number, align: 'CENTER', emphasized: true },
      ...sale.items.map((item) => ({ text: `${item.name} ${String(item.quantity)} x ${formatMoney(item.unitPrice)}` })),
      { text: `TOTAL ${formatMoney(sale.total)}`, align: 'RIGHT', emphasized: true },
      {
        text: issueFiscal ? 'NFC-e PENDENTE DE SINCRONIZAÇÃO' : 'VENDA OFFLINE - AGUARDANDO SINCRONIZAÇÃO',
        align: 'CENTER',
      },
    ],
  };
}
