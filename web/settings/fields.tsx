// The small form controls of the device centre. Each writes its value at
// once; none checks what is typed.

import { useState, type ReactNode } from 'react';
import { numberFieldValue } from './editedConfiguration';

interface TextFieldProps {
  label: string;
  /** The configuration field it edits. */
  name: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  type?: 'text' | 'password' | 'url';
  autoComplete?: string;
}

export function TextField({ label, name, value, onChange, placeholder, type = 'text', autoComplete }: TextFieldProps) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        name={name}
        type={type}
        value={value}
        placeholder={placeholder}
        autoComplete={autoComplete}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

interface NumberFieldProps {
  label: string;
  name: string;
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
}

/**
 * A number field that stores the typed value as a number (0 when emptied)
 * while still showing the operator what was typed, so an emptied field stays
 * empty on screen instead of jumping to "0".
 */
export function NumberField({ label, name, value, min, max, onChange }: NumberFieldProps) {
  const [typed, setTyped] = useState(String(value));
  const shown = numberFieldValue(typed) === value ? typed : String(value);
  return (
    <label className="field">
      <span>{label}</span>
      <input
        name={name}
        type="number"
        min={min}
        max={max}
        value={shown}
        onChange={(event) => {
          setTyped(event.target.value);
          onChange(numberFieldValue(event.target.value));
        }}
      />
    </label>
  );
}

interface SelectFieldProps {
  label: string;
  name: string;
  value: string;
  options: ReadonlyArray<{ value: string; label: string }>;
  onChange: (value: string) => void;
}

export function SelectField({ label, name, value, options, onChange }: SelectFieldProps) {
  return (
    <label className="field">
      <span>{label}</span>
      <select name={name} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

interface SwitchFieldProps {
  label: string;
  name: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}

export function SwitchField({ label, name, checked, onChange }: SwitchFieldProps) {
  return (
    <label className="switch-row">
      <input name={name} type="checkbox" role="switch" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function SectionHeading({ eyebrow, title, children }: { eyebrow: string; title: string; children?: ReactNode }) {
  return (
    <div className="device-section-heading">
      <div>
        <span className="eyebrow">{eyebrow}</span>
        <h3>{title}</h3>
      </div>
      {children}
    </div>
  );
}
