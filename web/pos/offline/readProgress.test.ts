// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createProgressReport, estimatedTotal, REPORT_EVERY_MS } from './readProgress';

describe('the estimated number of products', () => {
  it.each([
    ['a quarter of the products holds 25 000', { products: 25_000, bytes: 1_000, before: 0 }, 4_000, 100_000],
    ['the members before the products left out', { products: 10, bytes: 1_000, before: 6_000 }, 10_000, 40],
    ['never fewer than those found', { products: 10, bytes: 999, before: 0 }, 1_000, 10],
    ['no length announced', { products: 10, bytes: 100, before: 0 }, undefined, undefined],
    ['nothing found yet', { products: 0, bytes: 0, before: 100 }, 1_000, undefined],
    ['more bytes than announced (a compressed answer)', { products: 10, bytes: 900, before: 200 }, 1_000, undefined],
  ])('%s', (_case, walked, totalBytes, expected) => {
    expect(estimatedTotal(walked, totalBytes)).toBe(expected);
  });
});

describe('the progress report', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends at once, then at most once a period, the last count of a burst included, and nothing after its end', () => {
    const sent: number[] = [];
    const report = createProgressReport((products) => sent.push(products), undefined, () => Date.now());
    report({ products: 1, bytes: 10, before: 0 });
    for (let products = 2; products <= 50; products += 1) report({ products, bytes: products * 10, before: 0 });
    expect(sent).toEqual([1]);
    vi.advanceTimersByTime(REPORT_EVERY_MS);
    expect(sent).toEqual([1, 50]);
    vi.advanceTimersByTime(REPORT_EVERY_MS * 5);
    expect(sent).toEqual([1, 50]);
    report({ products: 60, bytes: 600, before: 0 });
    expect(sent).toEqual([1, 50, 60]);
    report({ products: 70, bytes: 700, before: 0 });
    report.end();
    vi.advanceTimersByTime(REPORT_EVERY_MS * 5);
    report({ products: 80, bytes: 800, before: 0 });
    expect(sent).toEqual([1, 50, 60]);
  });
});
