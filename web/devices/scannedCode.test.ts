import { describe, expect, it } from 'vitest';
import { sanitizeScannedCode } from './scannedCode';

describe('sanitizeScannedCode', () => {
  it.each([
    ['spaces, a zero-width space and a line feed', ' 12\u200b 34\n', '1234'],
    ['controls below 32 and DEL', '\u00017\u001f8\u007f9', '789'],
    ['zero-width joiners and the byte-order mark', '\u200cA\u200dB\ufeffC', 'ABC'],
    ['tabs, no-break and other space separators', '\t1\u00a02\u20023\u30004', '1234'],
    ['C1 controls stay', 'A\u0080B\u009fC', 'A\u0080B\u009fC'],
    ['letters beyond the basic plane stay', 'x\u{1f600}y', 'x\u{1f600}y'],
    ['only invisible characters give the empty code', ' \u200b\r\n ', ''],
  ])('%s', (_case, raw, cleaned) => {
    expect(sanitizeScannedCode(raw)).toBe(cleaned);
  });
});
