// Quantities as the operator reads them: the platform's pt-BR number format
// (thousands grouped with ".", "," before the decimals, at most three of
// them), the same on the cart, the sale's summary and the history's dialogs.

import { toMicros } from '../api/decimal';
import { microsToNumber } from '../api/decimalText';

const PT_BR_NUMBER = new Intl.NumberFormat('pt-BR');

/** A quantity (a decimal text or a number) in pt-BR number format; an unreadable one shows as 0. */
export function formatQuantity(value: unknown): string {
  const micros = toMicros(value);
  return PT_BR_NUMBER.format(micros === null ? 0 : microsToNumber(micros));
}
