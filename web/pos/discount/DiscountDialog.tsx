// The manual discount's dialog: type, value and a live preview of what the
// discount leaves, worked out with the same rule the flow applies.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import type { DiscountType } from '../../api/records';
import type { Cents } from '../../api/decimal';
import { centsToDecimalText, formatCents } from '../../api/decimalText';
import { oneOf } from '../../native/recordChecks';
import { onOption } from '../../ui/selectOption';
import { openAsModal } from '../workspace/openAsModal';
import type { DiscountRequest } from '../workspace/workspaceTypes';
import { computeManualDiscount } from './manualDiscount';

/** The types the select draws. */
const isDiscountType = oneOf('MANUAL_PERCENTAGE', 'MANUAL_AMOUNT');

export interface DiscountDialogProps {
  /** What the discount applies to, in cents: the subtotal less the promotions. */
  base: Cents;
  onClose: (request: DiscountRequest | null) => void;
}

export function DiscountDialog({ base, onClose }: DiscountDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const [type, setType] = useState<DiscountType>('MANUAL_PERCENTAGE');
  const [value, setValue] = useState('');

  useEffect(() => {
    openAsModal(dialog.current);
    field.current?.focus();
  }, []);

  const request: DiscountRequest = { type, value: value.trim() === '' ? Number.NaN : Number(value) };
  const result = value.trim() === '' ? null : computeManualDiscount(base, request);
  const valid = result !== null && typeof result !== 'string';
  const percentage = type === 'MANUAL_PERCENTAGE';

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (valid) onClose(request);
  };

  return (
    <dialog
      ref={dialog}
      className="prompt-dialog discount-dialog"
      aria-labelledby="discount-title"
      onCancel={(event) => {
        // Escape gives nothing, like "Cancelar", and leaves the closing to the flow.
        event.preventDefault();
        onClose(null);
      }}
    >
      <form onSubmit={submit}>
        <header>
          <h2 id="discount-title">Aplicar desconto</h2>
        </header>
        <label className="prompt-field">
          <span>Tipo de desconto</span>
          <select
            value={type}
            onChange={onOption(isDiscountType, (chosen) => {
              setType(chosen);
              setValue('');
            })}
          >
            <option value="MANUAL_PERCENTAGE">Percentual (%)</option>
            <option value="MANUAL_AMOUNT">Valor em reais (R$)</option>
          </select>
        </label>
        <label className="prompt-field">
          <span>{percentage ? 'Percentual de desconto' : 'Desconto em reais'}</span>
          <input
            ref={field}
            type="number"
            inputMode="decimal"
            required
            min="0.01"
            step="0.01"
            max={percentage ? '100' : centsToDecimalText(base)}
            value={value}
            onChange={(event) => setValue(event.target.value)}
          />
        </label>
        <dl className="discount-preview" aria-live="polite">
          <dt>Base após promoções</dt>
          <dd>{formatCents(base)}</dd>
          <dt>Desconto</dt>
          <dd>−{formatCents(valid ? result.amount : 0)}</dd>
          <dt>Total com desconto</dt>
          <dd>{formatCents(valid ? result.total : base)}</dd>
        </dl>
        {typeof result === 'string' && (
          <p className="hardware-notice error" role="alert">
            {result}
          </p>
        )}
        <p>Substitui o desconto manual anterior e mantém a autorização do gestor.</p>
        <footer>
          <button type="button" onClick={() => onClose(null)}>
            Cancelar
          </button>
          <button type="submit" disabled={!valid}>
            Continuar
          </button>
        </footer>
      </form>
    </dialog>
  );
}
