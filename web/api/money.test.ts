import { describe, expect, it } from 'vitest';
import { addCents, centsOr, percentOf, productCents, toCents } from './decimal';
import { centsToDecimalText, centsToNumber, centsToTwoDecimals, formatCents, formatMoney } from './decimalText';

// Intl writes a no-break space between the symbol and the amount.
const nbsp = (text: string) => text.replace(/ /g, '\u00a0');

describe('toCents', () => {
  it.each([
    ['18.90', 1890],
    [18.9, 1890],
    ['1.1', 110],
    [1.1, 110],
    [' 3 ', 300],
    ['0.005', 1],
    ['0.004', 0],
    ['2.345', 235],
    [2.345, 235],
    ['-2.345', -235],
    ['-0.001', 0],
    ['.5', 50],
    ['5.', 500],
    ['1e3', 100000],
    ['1.5E-2', 2],
    [0.1 + 0.2, 30],
    ['123456789012.34', 12345678901234],
  ])('%j is %i cents', (value, cents) => {
    expect(toCents(value)).toBe(cents);
  });

  it.each([[''], ['  '], ['abc'], ['1,50'], ['1.2.3'], ['-'], ['.'], [Number.NaN], [Infinity], [null], [undefined], [{}], ['1e400']])(
    '%j is not an amount',
    (value) => {
      expect(toCents(value)).toBeNull();
      expect(centsOr(value)).toBe(0);
      expect(centsOr(value, 7)).toBe(7);
    },
  );
});

describe('arithmetic in cents', () => {
  it('adds without floating-point drift', () => {
    expect(addCents(10, 20)).toBe(30);
    expect(addCents()).toBe(0);
    expect(centsToDecimalText(addCents(toCents(0.1)!, toCents(0.2)!))).toBe('0.3');
  });

  it.each([
    ['1.10', 3, 330],
    [1.1, '3', 330],
    ['1.234', '3', 370],
    ['0.335', 1, 34],
    ['18.90', '0.5', 945],
    ['2.5', '1.25', 313],
    [-1.1, 3, -330],
  ])('%j times %j is %i cents, rounded once at the end', (price, quantity, total) => {
    expect(productCents(price, quantity)).toBe(total);
  });

  it('refuses a price or quantity it cannot read', () => {
    expect(() => productCents('x', 1)).toThrow(RangeError);
    expect(() => productCents(1, '')).toThrow(RangeError);
  });
});

describe('texts', () => {
  it.each([
    [330, '3.3', 3.3],
    [1250, '12.5', 12.5],
    [100, '1', 1],
    [0, '0', 0],
    [5, '0.05', 0.05],
    [-5, '-0.05', -0.05],
    [-1250, '-12.5', -12.5],
    [123456789, '1234567.89', 1234567.89],
  ])('%i cents is the ERP decimal %s', (cents, text, number) => {
    expect(centsToDecimalText(cents)).toBe(text);
    expect(centsToNumber(cents)).toBe(number);
  });

  it.each([
    [0, 'R$ 0,00'],
    [330, 'R$ 3,30'],
    [123450, 'R$ 1.234,50'],
    [-5, '-R$ 0,05'],
  ])('%i cents shows as %s', (cents, text) => {
    expect(formatCents(cents)).toBe(nbsp(text));
  });

  it.each([
    ['18.9', 'R$ 18,90'],
    [3.3000000000000003, 'R$ 3,30'],
    [undefined, 'R$ 0,00'],
    ['', 'R$ 0,00'],
  ])('the ERP value %j shows as %s', (value, text) => {
    expect(formatMoney(value)).toBe(nbsp(text));
  });
});

describe('for fields and bodies', () => {
  it.each([
    [1250, '12.50'],
    [0, '0.00'],
    [5, '0.05'],
    [-5, '-0.05'],
    [100, '1.00'],
    [Number.MAX_SAFE_INTEGER, '90071992547409.91'],
  ])('%i cents fills a money field as %s', (cents, text) => {
    expect(centsToTwoDecimals(cents)).toBe(text);
  });

  it('refuses what is not whole cents', () => {
    expect(() => centsToTwoDecimals(1.5)).toThrow(RangeError);
    expect(() => centsToDecimalText(Number.NaN)).toThrow(RangeError);
  });

  it.each([
    [1000, 20000, 5],
    [750, 10000, 7.5],
    [1, 3, 33.333333333333336],
  ])('%i of %i cents is %f percent', (part, whole, percent) => {
    expect(percentOf(part, whole)).toBe(percent);
  });
});
