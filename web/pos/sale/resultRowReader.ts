// The rows of one result list as its drawing needs them: read from the list
// a page at a time around the rows in view, and kept only while they are
// near the view, so scrolling through 100 000 hits holds a few hundred rows
// on the page, never the whole list.

import type { ResultList, ResultRow } from '../offline/resultList';

/** Rows read from the list in one call. */
export const ROWS_PER_PAGE = 50;
/** Pages kept at most; the pages farthest from the rows in view go first. */
export const PAGES_KEPT = 12;

export interface ResultRowReader {
  /** The row, or undefined while it is on its way (or was let go of). */
  row: (index: number) => ResultRow | undefined;
  /**
   * Reads the pages holding rows first .. last that are neither held nor on
   * their way. Resolves once they are in; rejects with the list's failure,
   * and a page that failed is read again by the next call that wants it.
   * The page of row `keep` (the focused row) is not let go of, wherever it is.
   */
  want: (first: number, last: number, keep?: number) => Promise<void>;
  /** Called whenever rows arrive. */
  subscribe: (listener: () => void) => () => void;
  /** A number that changes whenever rows arrive (for useSyncExternalStore). */
  version: () => number;
}

export function createResultRowReader(list: ResultList, pagesKept = PAGES_KEPT): ResultRowReader {
  const pages = new Map<number, readonly ResultRow[]>();
  const reading = new Map<number, Promise<void>>();
  const listeners = new Set<() => void>();
  let version = 0;
  // The pages last wanted: what is let go of is measured from them.
  let wantedFirst = 0;
  let wantedLast = 0;
  let keptPage: number | undefined;

  const distance = (page: number) =>
    page === keptPage ? 0 : page < wantedFirst ? wantedFirst - page : page > wantedLast ? page - wantedLast : 0;

  function letGoOfFarPages(): void {
    if (pages.size <= pagesKept) return;
    const farthestFirst = [...pages.keys()].sort((a, b) => distance(b) - distance(a));
    for (const page of farthestFirst.slice(0, pages.size - pagesKept)) {
      if (distance(page) > 0) pages.delete(page);
    }
  }

  function read(page: number): Promise<void> {
    const start = page * ROWS_PER_PAGE;
    const reads = list.rows(start, Math.min(start + ROWS_PER_PAGE, list.count)).then(
      (rows) => {
        reading.delete(page);
        pages.set(page, rows);
        letGoOfFarPages();
        version += 1;
        for (const listener of [...listeners]) listener();
      },
      (failure: unknown) => {
        reading.delete(page);
        throw failure;
      },
    );
    reading.set(page, reads);
    return reads;
  }

  return {
    row(index) {
      return pages.get(Math.floor(index / ROWS_PER_PAGE))?.[index % ROWS_PER_PAGE];
    },
    want(first, last, keep) {
      keptPage = keep === undefined ? undefined : Math.floor(keep / ROWS_PER_PAGE);
      const lastRow = Math.min(last, list.count - 1);
      if (list.count === 0 || lastRow < first) return Promise.resolve();
      wantedFirst = Math.floor(Math.max(0, first) / ROWS_PER_PAGE);
      wantedLast = Math.floor(lastRow / ROWS_PER_PAGE);
      const reads: Promise<void>[] = [];
      for (let page = wantedFirst; page <= wantedLast; page += 1) {
        if (!pages.has(page)) reads.push(reading.get(page) ?? read(page));
      }
      return Promise.all(reads).then(() => undefined);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: () => version,
  };
}
