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
  // [key, from row, of rows, leads to]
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
    expect(rowAfterKey(key, index, count)).toBe(expected);
  });
});
