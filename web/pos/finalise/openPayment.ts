// Preparing the payment dialog for the sale on the screen.

import { centsOr } from '../../api/decimal';
import { centsToTwoDecimals } from '../../api/decimalText';
import type { CashSession, Sale } from '../../api/records';
import { isPayerTef } from '../../devices';
import { hasCardReference, newPaymentRow, type PaymentRow } from '../payment/paymentRow';
import type { FinaliseContext } from './finaliseContext';
import { loadPayerAttempt } from './payerAttempt';

export interface PaymentState {
  rows: PaymentRow[];
  /** The sale the rows were built for: rows holding a card reference are kept for it. */
  saleId: string;
  payerLocked: boolean;
  issueFiscal: boolean;
}

/** Two decimals with a dot (12.5 -> "12.50"). */
export function twoDecimals(value: unknown): string {
  return centsToTwoDecimals(centsOr(value));
}

export const NO_CASH_SESSION_TEXT = 'Abra o caixa antes de finalizar a venda.';

/**
 * The dialog's state for the sale, or undefined when payment cannot start (the
 * error bar says why). Rows already authorised by a card terminal for this
 * sale are kept: building new ones would give the card a new key and charge
 * it again.
 */
export async function openPayment(
  context: Pick<FinaliseContext, 'devices' | 'readUnsettledPayerAttempt' | 'setPendingPayerAttempt' | 'run' | 'showError' | 'newId'>,
  sale: Sale | null | undefined,
  cashSession: CashSession | null | undefined,
  previous: PaymentState,
): Promise<PaymentState | undefined> {
  if (!sale || sale.items.length === 0) {
    context.showError('Inclua itens antes de finalizar');
    return undefined;
  }
  if (!cashSession) {
    context.showError(NO_CASH_SESSION_TEXT);
    return undefined;
  }
  if (sale.status !== 'DRAFT' && sale.status !== 'PRE_SALE') {
    context.showError('Esta venda não está aberta para pagamento.');
    return undefined;
  }
  const read = await context.run(async () => ({ attempt: await loadPayerAttempt(context) }));
  if (!read) return undefined;
  const { attempt } = read;
  if (attempt && attempt.saleId === sale.id) {
    if (!isPayerTef(context.devices.tef)) {
      context.showError(
        'Esta venda possui uma tentativa Payer. Volte à configuração Payer de origem para consultar o pagamento; outras vendas podem continuar.',
      );
      return undefined;
    }
    const rows: PaymentRow[] = [
      { ...newPaymentRow(attempt.id, 'CARD_TEF', twoDecimals(attempt.amount)), cardType: attempt.paymentType },
    ];
    const rest = centsOr(sale.total) - centsOr(attempt.amount);
    if (rest > 0) rows.push(newPaymentRow(context.newId(), 'CASH', centsToTwoDecimals(rest)));
    return { rows, saleId: sale.id, payerLocked: true, issueFiscal: previous.issueFiscal };
  }
  if (previous.saleId === sale.id && hasCardReference(previous.rows)) {
    return { ...previous };
  }
  return {
    rows: [newPaymentRow(context.newId(), 'CASH', twoDecimals(sale.total))],
    saleId: sale.id,
    payerLocked: false,
    issueFiscal: false,
  };
}
