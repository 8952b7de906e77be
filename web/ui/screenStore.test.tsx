import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createScreenStore, useScreenSlice, useScreenStore, type ScreenStore } from './screenStore';

interface Shown {
  text: string;
  lines: string[];
  error: string;
  missing?: string;
}

const LINES = ['Café'];

function store(): ScreenStore<Shown> {
  return createScreenStore<Shown>({ text: '', lines: LINES, error: '' });
}

afterEach(cleanup);

describe('a change of the store', () => {
  it.each<[string, Partial<Shown>, number]>([
    ['no field', {}, 0],
    ['a field to the value it holds', { error: '' }, 0],
    ['a list to the very list it holds', { lines: LINES }, 0],
    ['an absent field to undefined', { missing: undefined }, 0],
    ['a list to an equal copy', { lines: ['Café'] }, 1],
    ['one field of two to a new value', { error: '', text: '7' }, 1],
  ])('setting %s notifies %i times', (_name, patch, notified) => {
    const shown = store();
    const before = shown.get();
    let calls = 0;
    shown.subscribe(() => (calls += 1));
    shown.apply(patch);
    expect(calls).toBe(notified);
    // Nothing changed, nothing replaced: the state a component drew is the state now.
    expect(shown.get() === before).toBe(notified === 0);
  });
});

const textOf = (state: Shown) => ({ text: state.text });
const linesOf = (state: Shown) => ({ lines: state.lines });

describe('a component reading a slice', () => {
  it('is drawn again only when its slice changes, while a whole-state reader is drawn on every change', () => {
    const shown = store();
    const draws = { text: 0, lines: 0, whole: 0 };
    function Field() {
      draws.text += 1;
      return <input readOnly value={useScreenSlice(shown, textOf).text} />;
    }
    function Lines() {
      draws.lines += 1;
      return <ul>{useScreenSlice(shown, linesOf).lines.map((line) => <li key={line}>{line}</li>)}</ul>;
    }
    function Whole() {
      draws.whole += 1;
      return <p>{useScreenStore(shown).error}</p>;
    }
    const view = render(
      <>
        <Field />
        <Lines />
        <Whole />
      </>,
    );
    const first = { ...draws };

    for (const text of ['7', '78', '789']) act(() => shown.apply({ text }));
    expect(view.container.querySelector('input')?.value).toBe('789');
    expect(draws).toEqual({ text: first.text + 3, lines: first.lines, whole: first.whole + 3 });

    act(() => shown.apply({ lines: ['Café', 'Pão'] }));
    expect(view.container.querySelectorAll('li')).toHaveLength(2);
    expect(draws).toEqual({ text: first.text + 3, lines: first.lines + 1, whole: first.whole + 4 });
  });
});
