// The unit price a cashier types for a product sold at a price of the counter's choosing.

import { toCents } from '../../api/decimal';
import { centsToNumber } from '../../api/decimalText';

export const UNIT_PRICE_FORMAT_MESSAGE = 'Informe o valor unitário em reais, como 12,50, sem separador de milhar.';
export const UNIT_PRICE_RANGE_MESSAGE = 'O preço unitário deve ser maior que zero e menor que R$ 1 bilhão.';

const MAX_UNIT_PRICE_CENTS = 99_999_999_999;

/** The typed price as the JSON number of reais the ERP receives; throws an Error with the message to show. */
export function parseUnitPrice(text: string): number {
  const trimmed = text.trim();
  if (!/^\d+(?:[.,]\d{1,2})?$/.test(trimmed)) throw new Error(UNIT_PRICE_FORMAT_MESSAGE);
  const cents = toCents(trimmed.replace(',', '.'));
  if (cents === null || cents <= 0 || cents > MAX_UNIT_PRICE_CENTS) throw new Error(UNIT_PRICE_RANGE_MESSAGE);
  return centsToNumber(cents);
}
