// The search hits under the search field, in the search's order. A search
// may find the whole catalogue, so only the rows in view (and a few on each
// side) are drawn, inside the list's own scrolling box; their text is read
// from the list a page at a time. Every hit stays reachable: by scrolling,
// by Tab and the arrow keys (which bring the next row in), and for a screen
// reader through each row's place in the whole list.

import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { KeyboardEvent } from 'react';
import { defaultRangeExtractor, measureElement, observeElementRect, useVirtualizer, type Range } from '@tanstack/react-virtual';
import type { ResultList } from '../offline/resultList';
import { failureText } from '../../api/failureText';
import { rowAfterKey } from './resultListKeys';
import { createResultRowReader } from './resultRowReader';
import { ResultRowView, RowPlaceholder } from './ResultRowView';

/** A row's height before it is measured: two text lines beside a 40 px control, with the row's padding and line. */
const ROW_HEIGHT_GUESS = 57;
/** The box's height at most, as the style sheet sets it. */
const BOX_HEIGHT_LIMIT = 210;
/** Rows drawn beyond each edge of the view, so a short scroll or a Tab finds them there already. */
const ROWS_BEYOND_VIEW = 8;

interface ProductResultsProps {
  list: ResultList;
  /** A hit chosen: "Adicionar" (no variant) or a variant of its select. */
  onChoose: (index: number, variantId: string | undefined) => void;
  /** The list could not give the rows in view. */
  onRowsFailed: (text: string) => void;
}

export function ProductResults(props: ProductResultsProps) {
  if (props.list.count === 0) return null;
  return <ResultWindow {...props} />;
}

function ResultWindow({ list, onChoose, onRowsFailed }: ProductResultsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rowsElement = useRef<HTMLUListElement>(null);
  const reader = useMemo(() => createResultRowReader(list), [list]);
  useSyncExternalStore(reader.subscribe, reader.version);

  // The row holding the focus stays drawn when it scrolls out of view, so the focus is not lost with it.
  const [focus, setFocus] = useState<{ list: ResultList; index: number } | undefined>(undefined);
  const focusedIndex = focus?.list === list ? focus.index : undefined;
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (focusedIndex === undefined || focusedIndex >= range.count || indexes.includes(focusedIndex)) return indexes;
      return [...indexes, focusedIndex].sort((a, b) => a - b);
    },
    [focusedIndex],
  );

  // eslint-disable-next-line react-hooks/incompatible-library -- the page is not built with the React compiler: this component draws again whenever the virtualiser says so, as the library means it to
  const virtualizer = useVirtualizer({
    count: list.count,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT_GUESS,
    overscan: ROWS_BEYOND_VIEW,
    rangeExtractor,
    // A box not laid out (no layout engine, a view not shown yet) is taken at its full height, so its first rows are drawn.
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { ...rect, height: BOX_HEIGHT_LIMIT })),
    // The library's own measure (the size the resize observer reports, whole pixels, no layout forced); a row
    // not laid out (no layout engine, a hidden view) keeps the guess rather than collapsing the list.
    measureElement: (element, entry, instance) => measureElement(element, entry, instance) || ROW_HEIGHT_GUESS,
  });
  const items = virtualizer.getVirtualItems();

  // The rows in view and beyond its edges are read; the focused row, wherever it is, keeps the rows it was drawn with.
  const visible = virtualizer.range;
  const firstWanted = visible === null ? 0 : Math.max(0, visible.startIndex - ROWS_BEYOND_VIEW);
  const lastWanted = Math.min(list.count - 1, (visible === null ? 0 : visible.endIndex) + ROWS_BEYOND_VIEW);
  const rowsFailed = useEffectEvent((failure: unknown) => onRowsFailed(failureText(failure, 'Operação não concluída')));
  useEffect(() => {
    reader.want(firstWanted, lastWanted, focusedIndex).catch((failure: unknown) => rowsFailed(failure));
  }, [reader, firstWanted, lastWanted, focusedIndex]);

  // A new list starts at its top, its rows measured afresh.
  const drawnList = useRef(list);
  useLayoutEffect(() => {
    if (drawnList.current === list) return;
    drawnList.current = list;
    virtualizer.measure();
    virtualizer.scrollToOffset(0);
  }, [virtualizer, list]);

  // A row a key led to: focused once it is drawn, its control once its text is in.
  const wantedFocus = useRef<number | undefined>(undefined);
  const focusWantedRow = useCallback(() => {
    const index = wantedFocus.current;
    const rows = rowsElement.current;
    if (index === undefined || rows === null) return;
    const row = rows.querySelector<HTMLElement>(`li[data-index="${index}"]`);
    if (row === null) return;
    const control = row.querySelector<HTMLElement>('button, select');
    if (control === null) {
      row.focus({ preventScroll: true });
      return;
    }
    control.focus({ preventScroll: true });
    wantedFocus.current = undefined;
  }, []);
  useLayoutEffect(() => {
    if (wantedFocus.current === undefined) return;
    const active = document.activeElement;
    // The cashier went elsewhere meanwhile (the search field, a dialog): the focus stays there.
    if (active !== null && active !== document.body && !scroller.current?.contains(active)) {
      wantedFocus.current = undefined;
      return;
    }
    focusWantedRow();
  });

  function moveFocusTo(index: number): void {
    wantedFocus.current = index;
    setFocus({ list, index });
    virtualizer.scrollToIndex(index, { align: 'auto' });
    focusWantedRow();
  }

  function onKeyDown(event: KeyboardEvent<HTMLUListElement>): void {
    const { target } = event;
    if (!(target instanceof HTMLElement)) return;
    const row = target.closest<HTMLElement>('li[data-index]');
    if (row === null) return;
    const next = rowAfterKey(event, Number(row.dataset.index), list.count);
    if (next === undefined) return;
    event.preventDefault();
    moveFocusTo(next);
  }

  function onFocus(event: { target: EventTarget }): void {
    if (!(event.target instanceof HTMLElement)) return;
    const row = event.target.closest<HTMLElement>('li[data-index]');
    if (row === null) return;
    const index = Number(row.dataset.index);
    if (focusedIndex !== index) setFocus({ list, index });
  }

  return (
    <div className="product-results" ref={scroller}>
      <ul role="list" ref={rowsElement} style={{ height: `${virtualizer.getTotalSize()}px` }} onKeyDown={onKeyDown} onFocus={onFocus}>
        {items.map((item) => {
          const row = reader.row(item.index);
          return (
            <li
              key={item.key}
              ref={virtualizer.measureElement}
              data-index={item.index}
              aria-posinset={item.index + 1}
              aria-setsize={list.count}
              aria-busy={row === undefined ? true : undefined}
              tabIndex={row === undefined ? -1 : undefined}
              className={row === undefined ? 'result-placeholder' : undefined}
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {row === undefined ? <RowPlaceholder /> : <ResultRowView row={row} index={item.index} onChoose={onChoose} />}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
