// A figure taken over rounds: its median with the spread of the rounds, so a
// figure that swings between runs says how far it swung.

/** The median of `values` (NaN when there are none). */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length === 0 ? NaN : sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** { median, min, max, n } of `values`. */
export function spreadOf(values) {
  return {
    median: median(values),
    min: values.length ? Math.min(...values) : NaN,
    max: values.length ? Math.max(...values) : NaN,
    n: values.length,
  };
}

/** A figure's value as printed: whole above 100, one decimal above 10, two below. */
export const number = (value) =>
  !Number.isFinite(value) ? String(value) : value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2);

/** "median of 5 (min–max)" for a figure's unit. */
export const spreadText = ({ min, max, n }) => `median of ${n} (${number(min)}-${number(max)})`;
