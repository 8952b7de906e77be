import { describe, expect, it } from 'vitest';
import { formatQuantity } from './quantityText';

describe('formatQuantity', () => {
  it.each([
    ['a whole text', '2', '2'],
    ['a decimal text', '0.75', '0,75'],
    ['a JSON number', 1.5, '1,5'],
    ['thousands', '1234.5', '1.234,5'],
    ['more than three decimals, rounded to three', '0.3336', '0,334'],
    ['six decimals', '2.000001', '2'],
    ['a text that is no number', 'dois', '0'],
    ['an absent value', undefined, '0'],
  ] as const)('%s', (_case, value, shown) => {
    expect(formatQuantity(value)).toBe(shown);
  });
});
