// Printing after a sale: the sale is already recorded, so a printer failure
// is told to the operator and never undoes or repeats anything.

import type { Sale } from '../../api/records';
import { failureText } from '../../api/failureText';
import type { PrintDocument } from '../../devices';
import { formatMoney } from '../../api/decimalText';
import type { FinaliseContext } from './finaliseContext';

type PrintContext = Pick<FinaliseContext, 'devices' | 'configuration' | 'showError'>;

export async function printWithCopies(context: PrintContext, document: PrintDocument): Promise<void> {
  const copies = Math.max(1, Math.trunc(Number(context.configuration.printCopies)) || 1);
  for (let copy = 0; copy < copies; copy += 1) {
    try {
      await context.devices.thermalPrinter.print(document);
    } catch (failure) {
      context.showError(`A venda foi concluída, mas a impressão falhou: ${failureText(failure, 'verifique a impressora')}`);
      return;
    }
  }
}

export async function printSignedAccountReceipt(
  context: Pick<FinaliseContext, 'api' | 'devices' | 'showError' | 'showNotice'>,
  sale: Sale,
  afterSale: boolean,
): Promise<void> {
  try {
    const document = await context.api.signedAccountReceipt(sale.id);
    await context.devices.thermalPrinter.print(document);
    if (!afterSale) context.showNotice(`Comprovante de conta assinada da venda ${sale.number} enviado para impressão.`);
  } catch (failure) {
    const prefix = afterSale ? `Venda ${sale.number} concluída. ` : '';
    context.showError(
      `${prefix}O comprovante de conta assinada não foi impresso: ${failureText(failure, 'verifique a impressora')}. Reimprima em Histórico › Comprovante de conta assinada.`,
    );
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
