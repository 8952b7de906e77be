// The counter's one text prompt: a title, one field, "Cancelar" and "Confirmar".

import { useEffect, useRef, type FormEvent } from 'react';
import type { PromptRequest } from './workspaceTypes';

interface PromptDialogProps {
  request: PromptRequest;
  value: string;
  onChange: (value: string) => void;
  onClose: (value: string | null) => void;
}

export function PromptDialog({ request, value, onChange, onClose }: PromptDialogProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
  }, [request]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onClose(value);
  };
  const type = request.type ?? 'text';

  return (
    <div className="payment-overlay" role="presentation">
      <form className="prompt-dialog" role="dialog" aria-modal="true" aria-labelledby="prompt-title" onSubmit={submit}>
        <header>
          <h2 id="prompt-title">{request.title}</h2>
        </header>
        <label className="prompt-field">
          <span>{request.label}</span>
          <input
            ref={input}
            type={type}
            value={value}
            required={request.required}
            {...(type === 'number' ? { step: '0.01', min: '0' } : {})}
            onChange={(event) => onChange(event.target.value)}
          />
        </label>
        <footer>
          <button type="button" onClick={() => onClose(null)}>
            Cancelar
          </button>
          <button type="submit">Confirmar</button>
        </footer>
      </form>
    </div>
  );
}
