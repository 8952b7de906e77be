import { describe, expect, it } from 'vitest';
import {
  INITIAL_CALCULATOR,
  calculatorApply,
  calculatorKeyOf,
  displayText,
  pressCalculatorKey,
  type CalculatorKey,
  type CalculatorState,
} from './calculatorApply';

/** Presses the keys written one per character ("12+3="), with "<" for backspace and "~" for "±". */
function press(keys: string, from: CalculatorState = INITIAL_CALCULATOR): CalculatorState {
  let state = from;
  for (const character of keys) {
    const key = ({ '<': '⌫', '~': '±', '*': '×', '/': '÷', '-': '−' } as Record<string, string>)[character] ?? character;
    state = pressCalculatorKey(state, key as CalculatorKey);
  }
  return state;
}

describe('calculatorApply', () => {
  it.each([
    [7, 3, '+', 10],
    [7, 3, '−', 4],
    [7, 3, '×', 21],
    [7, 2, '÷', 3.5],
    [0.1, 0.2, '+', 0.3],
    [1, 3, '÷', 0.333333333333],
    [1.005, 1000, '×', 1005],
  ])('%f %s %f gives %f', (left, right, operator, result) => {
    expect(calculatorApply(left, right, operator)).toBe(result);
  });

  it('refuses a division by zero and a result beyond the range', () => {
    expect(() => calculatorApply(1, 0, '÷')).toThrow('Não é possível dividir por zero');
    expect(() => calculatorApply(1e308, 10, '×')).toThrow('Resultado fora do limite');
  });
});

describe('the keys', () => {
  it.each([
    ['7+3=', '10', ''],
    ['2+3*4=', '20', ''],
    ['5+*2=', '10', ''],
    ['1/0=', '0', 'Não é possível dividir por zero'],
    ['.1+.2=', '0.3', ''],
    ['50%', '0.5', ''],
    ['7+3=.', '0.', ''],
    ['5~<', '0', ''],
    ['12<', '1', ''],
    ['1..2', '1.2', ''],
    ['0~', '0', ''],
    ['9==', '9', ''],
    ['8+2==', '10', ''],
    ['C', '0', ''],
    ['12+3C', '0', ''],
  ])('%s shows %s', (keys, display, error) => {
    const state = press(keys);
    expect(state.display).toBe(display);
    expect(state.error).toBe(error);
  });

  it('starts anew after a failed operation, and the next key clears the error', () => {
    const failed = press('1/0=');
    expect(failed.accumulator).toBeUndefined();
    const next = press('4+1=', failed);
    expect(next.display).toBe('5');
    expect(next.error).toBe('');
  });

  it('shows the error of a result beyond the range, reached by repeated multiplication', () => {
    let state = press('999999999999*');
    for (let step = 0; step < 30 && state.error === ''; step += 1) state = press('999999999999*', state);
    expect(state.error).toBe('Resultado fora do limite');
  });

  it('writes large and tiny results in exponent form, and the display with a comma', () => {
    expect(press('1000000*1000000=*1000000000=').display).toBe('1e+21');
    expect(displayText('0.5')).toBe('0,5');
    expect(displayText('1e-7')).toBe('1e-7');
  });

  it.each([
    ['Enter', '='],
    ['Backspace', '⌫'],
    [',', '.'],
    ['*', '×'],
    ['/', '÷'],
    ['-', '−'],
    ['+', '+'],
    ['%', '%'],
    ['7', '7'],
    ['a', undefined],
    ['Escape', undefined],
    ['c', undefined],
  ])('the keyboard key %j presses %j', (key, pressed) => {
    expect(calculatorKeyOf(key)).toBe(pressed);
  });
});
