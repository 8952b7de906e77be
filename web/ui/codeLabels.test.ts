import { describe, expect, it } from 'vitest';
import { STATUS_LABELS, labelOf } from './codeLabels';

describe('labelOf', () => {
  it.each([
    ['FINALIZED', 'Finalizada'],
    ['DEAD_LETTER', 'Falha definitiva'],
    ['PRE_SALE', 'Pré-venda'],
    ['CARD_TEF', 'Cartão via TEF'],
    ['OUT_OF_ORDER', 'Out of order'],
    ['FAILED', 'Failed'],
    ['hardware.barcode', 'Hardware.barcode'],
    ['session', 'Session'],
    ['WARN', 'Warn'],
    ['ÉPOCA_2', 'Época 2'],
    ['', '—'],
    [null, '—'],
    [undefined, '—'],
  ])('%s gives %s', (code, label) => {
    expect(labelOf(code)).toBe(label);
  });

  it('holds the 26 fixed labels and no inherited names', () => {
    expect(Object.keys(STATUS_LABELS)).toHaveLength(26);
    expect(labelOf('toString')).toBe('Tostring');
  });
});
