// The unit price a cashier types for a product sold at a price of the counter's choosing.

export const UNIT_PRICE_FORMAT_MESSAGE = 'Informe o valor unitário em reais, como 12,50, sem separador de milhar.';
export const UNIT_PRICE_RANGE_MESSAGE = 'O preço unitário deve ser maior que zero e menor que R$ 1 bilhão.';

const MAX_UNIT_PRICE = 999_999_999.99;

/** The typed price as a number of reais; throws an Error with the message to show. */
export function parseUnitPrice(text: string): number {
  const trimmed = text.trim();
  if (!/^\d+(?:[.,]\d{1,2})?$/.test(trimmed)) throw new Error(UNIT_PRICE_FORMAT_MESSAGE);
  const value = Number(trimmed.replace(',', '.'));
  if (!Number.isFinite(value) || value <= 0 || value > MAX_UNIT_PRICE) throw new Error(UNIT_PRICE_RANGE_MESSAGE);
  return value;
}
