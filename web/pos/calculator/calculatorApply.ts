// The cashier's four-function calculator: its arithmetic and its keys. It
// works on binary64 numbers (it changes nothing in the sale) and rounds each
// result to 12 significant digits, so 0.1 + 0.2 shows 0.3.

export type CalculatorOperator = '+' | '−' | '×' | '÷';
export type CalculatorKey = CalculatorOperator | 'C' | '⌫' | '±' | '%' | '=' | '.' | '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9';

export const DIVISION_BY_ZERO_MESSAGE = 'Não é possível dividir por zero';
export const OUT_OF_RANGE_MESSAGE = 'Resultado fora do limite';
export const CALCULATION_FALLBACK_MESSAGE = 'Erro de cálculo';

export function calculatorApply(left: number, right: number, operator: string): number {
  if (operator === '÷' && right === 0) throw new Error(DIVISION_BY_ZERO_MESSAGE);
  let result: number;
  if (operator === '+') result = left + right;
  else if (operator === '−') result = left - right;
  else if (operator === '×') result = left * right;
  else result = left / right;
  if (!Number.isFinite(result)) throw new Error(OUT_OF_RANGE_MESSAGE);
  return Number(result.toPrecision(12));
}

export interface CalculatorState {
  display: string;
  accumulator: number | undefined;
  operator: CalculatorOperator | '';
  fresh: boolean;
  error: string;
}

export const INITIAL_CALCULATOR: CalculatorState = { display: '0', accumulator: undefined, operator: '', fresh: false, error: '' };

/** Shortest text that reads back as the same number; exponent form from 1e21 and below 1e-6. */
export function calculatorText(value: number): string {
  return String(value + 0);
}

const OPERATORS: readonly CalculatorOperator[] = ['+', '−', '×', '÷'];

function isOperator(key: string): key is CalculatorOperator {
  return OPERATORS.some((operator) => operator === key);
}

/** The keys a keyboard key can stand for ("C" and "±" have none). */
const TYPED_KEYS: readonly CalculatorKey[] = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '+', '−', '×', '÷', '%', '=', '⌫'];

export function pressCalculatorKey(state: CalculatorState, key: CalculatorKey): CalculatorState {
  const next: CalculatorState = { ...state, error: '' };
  if (key === 'C') return { ...INITIAL_CALCULATOR };
  if (key === '⌫') {
    const shorter = next.display.slice(0, -1);
    return { ...next, display: shorter === '' || shorter === '-' ? '0' : shorter };
  }
  if (key === '±') return { ...next, display: calculatorText(-Number(next.display)) };
  if (key === '%') return { ...next, display: calculatorText(Number(next.display) / 100) };
  if (key === '.' || /^\d$/.test(key)) {
    const base = next.fresh ? '0' : next.display;
    if (key === '.' && base.includes('.')) return next;
    const display = key === '.' ? `${base}.` : base === '0' ? key : base + key;
    return { ...next, display, fresh: false };
  }
  // An operator or "=".
  let number = Number(next.display);
  let display = next.display;
  if (next.accumulator !== undefined && next.operator !== '' && !next.fresh) {
    try {
      number = calculatorApply(next.accumulator, number, next.operator);
      display = calculatorText(number);
    } catch (error) {
      const message = error instanceof Error && error.message !== '' ? error.message : CALCULATION_FALLBACK_MESSAGE;
      return { ...next, accumulator: undefined, operator: '', fresh: true, error: message };
    }
  }
  if (key === '=') return { ...next, display, accumulator: undefined, operator: '', fresh: true };
  if (!isOperator(key)) return next;
  return { ...next, display, accumulator: number, operator: key, fresh: true };
}

/** The calculator key a keyboard key stands for; undefined for keys it ignores (Escape closes the dialog). */
export function calculatorKeyOf(key: string): CalculatorKey | undefined {
  const mapped =
    { Enter: '=', Backspace: '⌫', ',': '.', '*': '×', '/': '÷', '-': '−' }[key] ?? key;
  return TYPED_KEYS.find((typed) => typed === mapped);
}

/** The display with its first "." shown as ",". */
export function displayText(display: string): string {
  return display.replace('.', ',');
}
