// How a worker tells the page how far the read of a snapshot has come: the
// products read so far and about how many the whole text holds, estimated
// from the bytes the products found so far take against those left of the
// length the answer announced (a snapshot does not say its count before its
// end; its other members are few bytes beside its products). A report goes at most every
// REPORT_EVERY_MS, and the last count of a burst still goes when the burst
// ends, so the page draws a number a few times a second whatever the pace
// of the pieces, and the page's work does not grow with the catalogue.

import type { Walked } from './snapshotStream';

export const REPORT_EVERY_MS = 200;

export interface ProgressReport {
  (walked: Walked): void;
  /** No report goes after this (the read has ended). */
  end(): void;
}

/**
 * About how many products a text of `totalBytes` holds when `walked.products`
 * took `walked.bytes` after `walked.before` bytes of the rest; never fewer
 * than those found. Undefined while the length is unknown, nothing is found
 * yet, or the text runs past the length announced (a compressed answer
 * announces fewer bytes).
 */
export function estimatedTotal(walked: Walked, totalBytes: number | undefined): number | undefined {
  const { products, bytes, before } = walked;
  if (totalBytes === undefined || products === 0 || bytes === 0 || before + bytes > totalBytes) return undefined;
  return Math.max(products, Math.round((products * (totalBytes - before)) / bytes));
}

/** `send` hears the products read and the estimated total, at most every REPORT_EVERY_MS. */
export function createProgressReport(
  send: (products: number, total: number | undefined) => void,
  totalBytes: number | undefined,
  now = () => Date.now(),
): ProgressReport {
  let last = Number.NEGATIVE_INFINITY;
  let latest: Walked | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let ended = false;
  const flush = () => {
    timer = undefined;
    if (ended || latest === undefined) return;
    last = now();
    send(latest.products, estimatedTotal(latest, totalBytes));
    latest = undefined;
  };
  const report = (walked: Walked) => {
    if (ended) return;
    latest = walked;
    const wait = last + REPORT_EVERY_MS - now();
    if (wait <= 0) flush();
    else timer ??= setTimeout(flush, wait);
  };
  report.end = () => {
    ended = true;
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  return report;
}
