// F10 and "Finalizar": the payment dialog for the sale on the screen.

import { centsOr } from '../../api/decimal';
import { centsToTwoDecimals } from '../../api/decimalText';
import type { Sale } from '../../api/records';
import { isPayerTef, type PayerAttempt } from '../../devices';
import { hasCardReference, newPaymentRow, type PaymentRow } from '../payment/paymentRow';
import { saleIsEditable, type CounterContext } from '../workspace/counterContext';
import { showPaymentDialog } from '../workspace/counterChanges';
import type { CounterChange, PaymentState } from '../workspace/counterState';
import { loadPayerAttempt } from './payerAttempt';

/** Two decimals with a dot (12.5 -> "12.50"). */
function twoDecimals(value: unknown): string {
  return centsToTwoDecimals(centsOr(value));
}

export const NO_CASH_SESSION_TEXT = 'Abra o caixa antes de finalizar a venda.';

/**
 * Opens the dialog for the current sale, or says why payment cannot start. Rows already authorised by a card terminal for this sale are
 * kept: building new ones would give the card a new key and charge it again.
 */
export async function openPaymentDialog(context: CounterContext): Promise<CounterChange> {
  const { sale, cashSession } = context.counter.get();
  const { devices } = context.shell.get();
  if (!sale || sale.items.length === 0) return { error: 'Inclua itens antes de finalizar' };
  if (!cashSession) return { error: NO_CASH_SESSION_TEXT };
  if (!saleIsEditable(sale)) return { error: 'Esta venda não está aberta para pagamento.' };
  const read = await context.run(() => loadPayerAttempt(context));
  if (!read.ok) return { error: read.error };
  const attempt = read.value;
  // Judged on the card terminal the attempt was read from.
  if (attempt && attempt.saleId === sale.id && !isPayerTef(devices.tef)) {
    return {
      error:
        'Esta venda possui uma tentativa Payer. Volte à configuração Payer de origem para consultar o pagamento; outras vendas podem continuar.',
    };
  }
  // The rows are built for the sale as it stands once the attempt is read; another sale taken meanwhile gets none.
  const now = context.counter.get();
  if (now.sale?.id !== sale.id) return {};
  return showPaymentDialog(paymentFor(now.sale, attempt, now.payment, context.newId));
}

function paymentFor(sale: Sale, attempt: PayerAttempt | null, previous: PaymentState, newId: () => string): PaymentState {
  if (attempt && attempt.saleId === sale.id) {
    const rows: PaymentRow[] = [
      { ...newPaymentRow(attempt.id, 'CARD_TEF', twoDecimals(attempt.amount)), cardType: attempt.paymentType },
    ];
    const rest = centsOr(sale.total) - centsOr(attempt.amount);
    if (rest > 0) rows.push(newPaymentRow(newId(), 'CASH', centsToTwoDecimals(rest)));
    return { rows, saleId: sale.id, payerLocked: true, issueFiscal: previous.issueFiscal };
  }
  if (previous.saleId === sale.id && hasCardReference(previous.rows)) {
    return { ...previous };
  }
  return {
    rows: [newPaymentRow(newId(), 'CASH', twoDecimals(sale.total))],
    saleId: sale.id,
    payerLocked: false,
    issueFiscal: false,
  };
}
