// Moving through the result list by keyboard. Only some of the rows are
// drawn at a time, so the browser's own Tab order would stop at the last
// drawn row (or skip a row still on its way): the list takes these keys
// itself and brings the row they lead to into view. The page keys move the
// focus as far as the box shows rows, so the focus goes with the view
// instead of being left behind on a row scrolled away.

export interface RowKey {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

/**
 * The row a key press leads to from row `index` of `count`, the box showing
 * `rowsPerPage` of them at once, or undefined when the key is not the list's
 * (the browser's own behaviour then stands: Tab past the last row leaves the
 * list). The arrow keys, the page keys, Home and End move from a variant
 * select too: on a closed select the engine would otherwise take them as a
 * choice, and a choice adds the variant, so walking down the list would add
 * whatever select it passed. The select opens with Space or Alt+ArrowDown,
 * as ever.
 */
export function rowAfterKey(press: RowKey, index: number, count: number, rowsPerPage: number): number | undefined {
  if (press.altKey || press.ctrlKey || press.metaKey) return undefined;
  const last = count - 1;
  if (press.key === 'Tab') {
    const next = press.shiftKey ? index - 1 : index + 1;
    return next >= 0 && next <= last ? next : undefined;
  }
  if (press.shiftKey) return undefined;
  switch (press.key) {
    case 'ArrowDown':
      return Math.min(index + 1, last);
    case 'ArrowUp':
      return Math.max(index - 1, 0);
    case 'PageDown':
      return Math.min(index + Math.max(1, rowsPerPage), last);
    case 'PageUp':
      return Math.max(index - Math.max(1, rowsPerPage), 0);
    case 'Home':
      return 0;
    case 'End':
      return last;
    default:
      return undefined;
  }
}
