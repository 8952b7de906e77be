// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { rowAfterKey, type RowKey } from './resultListKeys';

const press = (key: string, held: Partial<Omit<RowKey, 'key'>> = {}): RowKey => ({
  key,
  shiftKey: false,
  altKey: false,
  ctrlKey: false,
  metaKey: false,
  ...held,
});

describe('rowAfterKey', () => {
  // [name, key, from row, of rows, leads to]; the box shows 3 rows at once unless the row says otherwise
  it.each([
    ['Tab', press('Tab'), 0, 100_000, 1],
    ['Tab past the drawn rows', press('Tab'), 12, 100_000, 13],
    ['Tab on the last row leaves the list', press('Tab'), 99_999, 100_000, undefined],
    ['Shift+Tab', press('Tab', { shiftKey: true }), 5, 10, 4],
    ['Shift+Tab on the first row leaves the list', press('Tab', { shiftKey: true }), 0, 10, undefined],
    ['ArrowDown', press('ArrowDown'), 3, 10, 4],
    ['ArrowDown on the last row stays', press('ArrowDown'), 9, 10, 9],
    ['ArrowUp', press('ArrowUp'), 3, 10, 2],
    ['ArrowUp on the first row stays', press('ArrowUp'), 0, 10, 0],
    ['PageDown moves a box of rows', press('PageDown'), 3, 100_000, 6],
    ['PageDown near the end stops on the last row', press('PageDown'), 98, 100, 99],
    ['PageDown on the last row stays', press('PageDown'), 99, 100, 99],
    ['PageUp moves a box of rows', press('PageUp'), 70_000, 100_000, 69_997],
    ['PageUp near the top stops on the first row', press('PageUp'), 1, 100, 0],
    ['PageUp on the first row stays', press('PageUp'), 0, 100, 0],
    ['Shift+PageDown is not the list\'s', press('PageDown', { shiftKey: true }), 3, 10, undefined],
    ['Ctrl+PageDown is not the list\'s', press('PageDown', { ctrlKey: true }), 3, 10, undefined],
    ['Home', press('Home'), 70_000, 100_000, 0],
    ['End', press('End'), 2, 100_000, 99_999],
    ['a one-row list: Tab leaves it', press('Tab'), 0, 1, undefined],
    ['Alt+ArrowDown opens a select instead', press('ArrowDown', { altKey: true }), 3, 10, undefined],
    ['Ctrl+End is not the list\'s', press('End', { ctrlKey: true }), 3, 10, undefined],
    ['Shift+ArrowDown is not the list\'s', press('ArrowDown', { shiftKey: true }), 3, 10, undefined],
    ['Meta+Tab is not the list\'s', press('Tab', { metaKey: true }), 3, 10, undefined],
    ['Enter is the control\'s', press('Enter'), 3, 10, undefined],
    ['Space is the control\'s', press(' '), 3, 10, undefined],
  ])('%s', (_name, key, index, count, expected) => {
    expect(rowAfterKey(key, index, count, 3)).toBe(expected);
  });

  // A box too low for one whole row still moves the focus by one.
  it.each([
    ['PageDown', 4, 5],
    ['PageUp', 4, 3],
  ])('%s in a box that shows no whole row', (key, index, expected) => {
    expect(rowAfterKey(press(key), index, 10, 0)).toBe(expected);
  });
});
