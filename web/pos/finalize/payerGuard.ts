// A Payer attempt protects one card charge: while it is unsettled, the same
// sale may only go on with that very row, and other sales may not use the
// Payer checkout at all.

import { compareDecimals } from '../../api/decimal';
import type { PayerAttempt } from '../../devices';
import type { PaymentRow } from '../payment/paymentRow';

export function checkPayerGuard(attempt: PayerAttempt | null, saleId: string, rows: readonly PaymentRow[]): string | null {
  if (!attempt) return null;
  const cardRows = rows.filter((row) => row.method === 'CARD_TEF');
  if (attempt.saleId !== saleId) {
    return cardRows.length > 0
      ? 'O Payer tem uma pendência de outra venda. Use um meio independente ou consulte a pendência; não repita a cobrança no Checkout.'
      : null;
  }
  const [row] = cardRows;
  const sameRow =
    cardRows.length === 1 &&
    row.id === attempt.id &&
    compareDecimals(row.amount, attempt.amount) === 0 &&
    (row.cardType || 'DEBIT') === attempt.paymentType;
  return sameRow
    ? null
    : 'Esta venda possui uma tentativa Payer protegida. Consulte o resultado antes de trocar o pagamento; outras vendas podem continuar por meios independentes.';
}
