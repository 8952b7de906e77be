// The calculator as a modal dialog: keypad and keyboard, changing nothing in the sale.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { openAsModal } from '../workspace/openAsModal';
import {
  INITIAL_CALCULATOR,
  calculatorKeyOf,
  calculatorText,
  displayText,
  pressCalculatorKey,
  type CalculatorKey,
} from './calculatorApply';

/** Keys whose label is the key itself. */
function labelledByKey(keys: CalculatorKey[]): { key: CalculatorKey; label: string }[] {
  return keys.map((key) => ({ key, label: key }));
}

const KEYPAD: { key: CalculatorKey; label: string }[][] = [
  [
    { key: 'C', label: 'C' },
    { key: '⌫', label: '⌫' },
    { key: '%', label: '%' },
    { key: '÷', label: '÷' },
  ],
  labelledByKey(['7', '8', '9', '×']),
  labelledByKey(['4', '5', '6', '−']),
  labelledByKey(['1', '2', '3', '+']),
  [
    { key: '±', label: '±' },
    { key: '0', label: '0' },
    { key: '.', label: ',' },
    { key: '=', label: '=' },
  ],
];

export function CalculatorDialog({ onClose }: { onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const [state, setState] = useState(INITIAL_CALCULATOR);

  useEffect(() => {
    const element = dialog.current;
    openAsModal(element);
    element?.focus();
  }, []);

  const press = (key: CalculatorKey) => setState((current) => pressCalculatorKey(current, key));

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    // Keys typed here belong to the calculator, not to the counter's shortcuts.
    event.stopPropagation();
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
      return;
    }
    const key = calculatorKeyOf(event.key);
    if (key === undefined) return;
    event.preventDefault();
    press(key);
  };

  return (
    <dialog
      ref={dialog}
      className="prompt-dialog calculator-dialog"
      aria-label="Calculadora"
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onClose={onClose}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      <header className="calculator-header">
        <h2>Calculadora</h2>
        <button type="button" aria-label="Fechar calculadora" onClick={onClose}>
          ×
        </button>
      </header>
      <small className="calculator-expression">
        {state.accumulator !== undefined
          ? `${calculatorText(state.accumulator)} ${state.operator}`
          : 'Cálculo livre — não altera a venda'}
      </small>
      <output className="calculator-display" aria-live="polite">
        {displayText(state.display)}
      </output>
      {state.error !== '' && (
        <p className="calculator-error" role="alert">
          {state.error}
        </p>
      )}
      <div className="calculator-keypad">
        {KEYPAD.flat().map(({ key, label }) => (
          <button key={key} type="button" onClick={() => press(key)}>
            {label}
          </button>
        ))}
      </div>
    </dialog>
  );
}
