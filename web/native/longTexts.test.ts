// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isLongText, LONG_TEXT } from './longTexts';

describe('a long text, measured in UTF-8 bytes as the host measures it', () => {
  it.each([
    ['ASCII one byte short', 'x'.repeat(LONG_TEXT - 1), false],
    ['ASCII at the limit', 'x'.repeat(LONG_TEXT), true],
    ['two-byte letters reaching the limit in half the units', 'ç'.repeat(LONG_TEXT / 2), true],
    ['two-byte letters one byte short', 'x' + 'ç'.repeat(LONG_TEXT / 2 - 1), false],
    ['three-byte signs at a third of the units', '€'.repeat(Math.ceil(LONG_TEXT / 3)), true],
    ['surrogate pairs at four bytes each', '😀'.repeat(LONG_TEXT / 4), true],
    ['surrogate pairs one byte short', 'xxx' + '😀'.repeat(LONG_TEXT / 4 - 1), false],
    ['a short text', 'café', false],
  ])('%s', (_case, text, long) => {
    expect(new TextEncoder().encode(text).length >= LONG_TEXT).toBe(long);
    expect(isLongText(text)).toBe(long);
  });
});
