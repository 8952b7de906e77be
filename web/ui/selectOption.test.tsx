import { useState } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { oneOf } from '../native/recordChecks';
import { onOption } from './selectOption';

type Choice = '' | 'DEBIT' | 'CREDIT';
const isChoice = oneOf('', 'DEBIT', 'CREDIT');

function Picker({ choose }: { choose: (option: Choice) => void }) {
  const [value, setValue] = useState<Choice>('DEBIT');
  return (
    <select
      aria-label="Tipo"
      value={value}
      onChange={onOption(isChoice, (option) => {
        choose(option);
        setValue(option);
      })}
    >
      <option value="">Nenhum</option>
      <option value="DEBIT">Débito</option>
      <option value="CREDIT">Crédito</option>
      {/* Stands for a value no option of the check names, which a drawn page never offers. */}
      <option value="PIX">Pix</option>
    </select>
  );
}

describe('onOption', () => {
  afterEach(cleanup);

  it.each([
    ['an option the check names', 'CREDIT', ['CREDIT'], 'CREDIT'],
    ['the empty option, when the check names it', '', [''], ''],
    ['a value the check does not name: nothing chosen, the current choice shown', 'PIX', [], 'DEBIT'],
  ] as const)('%s', (_case, picked, chosen, shown) => {
    const choose = vi.fn();
    render(<Picker choose={choose} />);
    const select = screen.getByRole<HTMLSelectElement>('combobox', { name: 'Tipo' });
    fireEvent.change(select, { target: { value: picked } });
    expect(choose.mock.calls.map(([option]) => option)).toEqual(chosen);
    expect(select.value).toBe(shown);
  });
});
