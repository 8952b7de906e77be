import { describe, expect, it } from 'vitest';
import { parseUnitPrice, UNIT_PRICE_FORMAT_MESSAGE, UNIT_PRICE_RANGE_MESSAGE } from './parseUnitPrice';

describe('parseUnitPrice', () => {
  it.each([
    ['12,50', 12.5],
    ['12.5', 12.5],
    ['  7 ', 7],
    ['999999999,99', 999999999.99],
    ['0,01', 0.01],
  ])('%j is %f', (text, value) => {
    expect(parseUnitPrice(text)).toBe(value);
  });

  it.each([
    ['1.234,56', UNIT_PRICE_FORMAT_MESSAGE],
    ['12,505', UNIT_PRICE_FORMAT_MESSAGE],
    ['', UNIT_PRICE_FORMAT_MESSAGE],
    ['-5', UNIT_PRICE_FORMAT_MESSAGE],
    ['R$ 5', UNIT_PRICE_FORMAT_MESSAGE],
    [',5', UNIT_PRICE_FORMAT_MESSAGE],
    ['0', UNIT_PRICE_RANGE_MESSAGE],
    ['0,00', UNIT_PRICE_RANGE_MESSAGE],
    ['1000000000', UNIT_PRICE_RANGE_MESSAGE],
  ])('%j is refused with %s', (text, message) => {
    expect(() => parseUnitPrice(text)).toThrow(message);
  });
});
