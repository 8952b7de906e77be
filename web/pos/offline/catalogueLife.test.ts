// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { moveCatalogue, type CatalogueState } from './catalogueLife';

describe('the life of a catalogue', () => {
  it.each<[CatalogueState, CatalogueState, boolean]>([
    ['reading', 'ready', true],
    ['reading', 'closed', true],
    ['reading', 'gone', false],
    ['ready', 'gone', true],
    ['ready', 'closed', true],
    ['ready', 'reading', false],
    ['ready', 'ready', false],
    ['gone', 'ready', true],
    ['gone', 'closed', true],
    ['gone', 'gone', false],
    ['closed', 'ready', false],
    ['closed', 'closed', false],
  ])('from %s to %s: %s', (from, to, possible) => {
    if (possible) expect(moveCatalogue(from, to)).toBe(to);
    else expect(() => moveCatalogue(from, to)).toThrow(`a catalogue cannot go from ${from} to ${to}`);
  });
});
