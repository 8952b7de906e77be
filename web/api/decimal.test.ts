import { describe, expect, it } from 'vitest';
import { decimalText, readDecimal, readDecimalOr } from './decimal';

describe('readDecimal', () => {
  it.each([
    ['18.90', 18.9],
    [18.9, 18.9],
    ['0.1', 0.1],
    [' 2.5 ', 2.5],
    ['-3', -3],
  ])('%j reads as %f, a text and a number alike', (value, number) => {
    expect(readDecimal(value)).toBe(number);
  });

  it.each([[''], ['abc'], [null], [undefined], [{}]])('%j is not a decimal', (value) => {
    expect(readDecimal(value)).toBeNaN();
    expect(readDecimalOr(value, 0)).toBe(0);
  });
});

describe('decimalText', () => {
  it.each([
    [0, '0'],
    [-0, '0'],
    [18.9, '18.9'],
    [0.1 + 0.2, '0.30000000000000004'],
    [1e21, '1000000000000000000000'],
    [1.5e-7, '0.00000015'],
    [-2.5e-7, '-0.00000025'],
    [1.2345e22, '12345000000000000000000'],
  ])('%f is written %s and reads back', (value, text) => {
    expect(decimalText(value)).toBe(text);
    expect(Number(decimalText(value))).toBe(value === 0 ? 0 : value);
  });
});
