import { describe, expect, it } from 'vitest';
import { centsOr, compareDecimals, isDecimal, isWholeMicros, toCents, toMicros } from './decimal';
import { decimalText, microsToNumber, microsToText } from './decimalText';

describe('reading a decimal', () => {
  it.each([
    ['18.90', 1890, 18_900_000],
    [18.9, 1890, 18_900_000],
    ['0.1', 10, 100_000],
    [' 2.5 ', 250, 2_500_000],
    ['-3', -300, -3_000_000],
  ])('%j reads as %i cents and %i millionths, a text and a number alike', (value, cents, micros) => {
    expect(toCents(value)).toBe(cents);
    expect(toMicros(value)).toBe(micros);
  });

  it.each([
    ['0.005', 1, 5000],
    ['-0.005', -1, -5000],
    ['0.00499', 0, 4990],
    ['-0.00499', 0, -4990],
    ['0.0000005', 0, 1],
    ['-0.0000005', 0, -1],
    ['0.00000049', 0, 0],
    ['-0.00000049', 0, 0],
    [2.5e-6, 0, 3],
    ['1e3', 100_000, 1_000_000_000],
    ['1.5E-2', 2, 15_000],
    ['+2e+1', 2000, 20_000_000],
    ['12e-1', 120, 1_200_000],
    [5e-7, 0, 1],
    ['5.', 500, 5_000_000],
    ['.5', 50, 500_000],
  ])('%j rounds half-up, away from zero, to %i cents and %i millionths', (value, cents, micros) => {
    expect(toCents(value)).toBe(cents);
    expect(toMicros(value)).toBe(micros);
  });

  it('keeps every safe integer and refuses what lies beyond', () => {
    expect(toMicros('9007199254.740991')).toBe(Number.MAX_SAFE_INTEGER);
    expect(toMicros('-9007199254.740991')).toBe(-Number.MAX_SAFE_INTEGER);
    expect(toMicros('9007199254.740992')).toBeNull();
    expect(toCents('90071992547409.91')).toBe(Number.MAX_SAFE_INTEGER);
    expect(toCents('90071992547409.92')).toBeNull();
    expect(toMicros(1e21)).toBeNull();
  });

  it.each([
    [''],
    ['  '],
    ['abc'],
    ['1e'],
    ['e5'],
    ['+'],
    ['.'],
    ['1.2.3'],
    ['1,5'],
    ['1 000'],
    ['1_000'],
    ['0x10'],
    ['Infinity'],
    ['1e401'],
    [Number.NaN],
    [Number.NEGATIVE_INFINITY],
    [true],
    [['1']],
    [null],
    [undefined],
    [{}],
  ])('%j is not a decimal', (value) => {
    expect(isDecimal(value)).toBe(false);
    expect(toCents(value)).toBeNull();
    expect(centsOr(value, 0)).toBe(0);
    expect(toMicros(value)).toBeNull();
  });

  it('a bigint is not a decimal either', () => {
    expect(isDecimal(10n)).toBe(false);
  });
});

describe('toMicros', () => {
  it.each([
    ['3', 3_000_000],
    ['0.000001', 1],
    [' 1.5 ', 1_500_000],
    [0.1, 100_000],
    [1e-6, 1],
    ['2.0000005', 2_000_001],
    ['.5', 500_000],
    ['-1', -1_000_000],
    ['', null],
    ['1,5', null],
    ['abc', null],
    [null, null],
  ])('%j is %j millionths', (value, micros) => {
    expect(toMicros(value)).toBe(micros);
  });

  it('adds tenths as integers: 0.1 + 0.2 gives 0.3 back', () => {
    expect(microsToText((toMicros('0.1') ?? 0) + (toMicros(0.2) ?? 0))).toBe('0.3');
  });
});

describe('isWholeMicros', () => {
  it.each([
    ['1.5', true],
    [' 3 ', true],
    ['0.000001', true],
    ['.5', true],
    ['-1', true],
    ['+1', true],
    ['2.0000005', false],
    ['1.0000000', false],
    ['1e3', false],
    ['', false],
    ['abc', false],
  ])('%j is typed in whole millionths: %s', (text, whole) => {
    expect(isWholeMicros(text)).toBe(whole);
  });
});

describe('compareDecimals', () => {
  it.each([
    ['1.10', 1.1, 0],
    ['1e2', '100.000', 0],
    ['-0', 0, 0],
    ['0.30000000000000004', 0.1 + 0.2, 0],
    [0.1 + 0.2, '0.3', 1],
    ['0.001', 0, 1],
    ['100.000001', 100, 1],
    ['-1', '-1.0000001', 1],
    ['2', '10', -1],
    ['abc', 1, null],
    [1, undefined, null],
  ])('%j against %j is %j', (left, right, sign) => {
    expect(compareDecimals(left, right)).toBe(sign);
  });
});

describe('millionths as text', () => {
  it.each([
    [1_500_000, '1.5', 1.5],
    [2_000_000, '2', 2],
    [1, '0.000001', 0.000001],
    [0, '0', 0],
    [-1, '-0.000001', -0.000001],
    [-2_500_000, '-2.5', -2.5],
    [123_456_789, '123.456789', 123.456789],
  ])('%i millionths is %s', (micros, text, number) => {
    expect(microsToText(micros)).toBe(text);
    expect(microsToNumber(micros)).toBe(number);
  });

  it('refuses what is not a whole number of millionths', () => {
    expect(() => microsToText(1.5)).toThrow(RangeError);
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

  it.each([
    ['10.50', '10.5'],
    ['-0.00', '0'],
    ['007', '7'],
    ['.5', '0.5'],
    ['1e3', '1000'],
    ['-1.5e-7', '-0.00000015'],
    ['1.00000000000000000001', '1.00000000000000000001'],
  ])('the text %j is written %s, exactly', (value, text) => {
    expect(decimalText(value)).toBe(text);
  });

  it.each([['abc'], [Number.NaN], [Number.POSITIVE_INFINITY]])('refuses %j', (value) => {
    expect(() => decimalText(value)).toThrow(RangeError);
  });
});
