// The search hits under the search field, in the search's order. A search
// may find the whole catalogue, so only the rows in view (and a few on each
// side) are drawn, inside the list's own scrolling box; their text is read
// from the list a page at a time. Every row is as tall as every other (a long
// name is cut short on the screen, never in the row's text), so the list
// places rows by their number alone and measures none of them. Every hit
// stays reachable: by scrolling, by Tab, the arrow keys and the page keys
// (which bring the row they lead to in), and for a screen reader through the
// list's name, the count said once per search, and each row's place in the
// whole list.

import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { KeyboardEvent } from 'react';
import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import type { ResultList } from '../offline/resultList';
import { failureText } from '../../api/failureText';
import { rowAfterKey } from './resultListKeys';
import { createResultRowReader } from './resultRowReader';
import { ResultRowView, RowPlaceholder } from './ResultRowView';

/**
 * Every row's height in pixels, lines included, as the style sheet fixes it
 * (`.product-results li`): two text lines beside a 40 px control, with the
 * row's padding and its line.
 */
const RESULT_ROW_HEIGHT = 57;
/** Rows drawn beyond each edge of the view, so a short scroll or a Tab finds them there already. */
const ROWS_BEYOND_VIEW = 8;

const PT_BR_NUMBER = new Intl.NumberFormat('pt-BR');

/** What the live region says when a search brings its hits. */
function countText(count: number): string {
  return count === 1 ? '1 produto encontrado' : `${PT_BR_NUMBER.format(count)} produtos encontrados`;
}

interface ProductResultsProps {
  list: ResultList;
  /** A hit chosen: "Adicionar" (no variant) or a variant of its select. */
  onChoose: (index: number, variantId: string | undefined) => void;
  /** The list could not give the rows in view. */
  onRowsFailed: (text: string) => void;
}

/**
 * The count's live region stays on the page from search to search, so a
 * screen reader hears each new count; the window is drawn afresh for each
 * new list (its rows, its focus and its scroll start again at the top).
 */
export function ProductResults({ list, onChoose, onRowsFailed }: ProductResultsProps) {
  const search = useSearchNumber(list);
  return (
    <>
      <p className="result-count" aria-live="polite">
        {/* A new node for each search: it is announced even when the count is the same as the last one's. */}
        {list.count > 0 && <span key={search}>{countText(list.count)}</span>}
      </p>
      {list.count > 0 && <ResultWindow key={search} list={list} onChoose={onChoose} onRowsFailed={onRowsFailed} />}
    </>
  );
}

/** A number that changes with every new list, to key what belongs to one search. */
function useSearchNumber(list: ResultList): number {
  const [search, setSearch] = useState({ list, number: 0 });
  if (search.list === list) return search.number;
  // Adjusted while drawing, as React recommends for state that follows a prop: the stale draw is thrown away.
  const next = { list, number: search.number + 1 };
  setSearch(next);
  return next.number;
}

function ResultWindow({ list, onChoose, onRowsFailed }: ProductResultsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rowsElement = useRef<HTMLUListElement>(null);
  const reader = useMemo(() => createResultRowReader(list), [list]);
  useSyncExternalStore(reader.subscribe, reader.version);

  // The row holding the focus (kept drawn when it scrolls out of view, so the focus is not lost with it),
  // and whether a key led there, so the row takes the focus once it is drawn and hands it to its control
  // once its text is in.
  const [focus, setFocus] = useState<{ index: number; byKey: boolean } | undefined>(undefined);
  const focusedIndex = focus?.index;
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
    estimateSize: () => RESULT_ROW_HEIGHT,
    overscan: ROWS_BEYOND_VIEW,
    rangeExtractor,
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

  const keyTarget = focus?.byKey === true ? focus.index : undefined;
  const targetDrawn = keyTarget !== undefined && items.some((item) => item.index === keyTarget);
  const targetReady = keyTarget !== undefined && reader.row(keyTarget) !== undefined;
  const focusKeyTarget = useCallback(
    (index: number) => {
      const row = rowsElement.current?.querySelector<HTMLElement>(`li[data-index="${index}"]`);
      if (row === null || row === undefined) return;
      const active = document.activeElement;
      // The cashier went elsewhere meanwhile (the search field, a dialog): the focus stays there.
      if (active !== null && active !== document.body && !scroller.current?.contains(active)) return;
      (row.querySelector<HTMLElement>('button, select') ?? row).focus({ preventScroll: true });
    },
    [],
  );
  useLayoutEffect(() => {
    if (keyTarget !== undefined && targetDrawn) focusKeyTarget(keyTarget);
  }, [keyTarget, targetDrawn, targetReady, focusKeyTarget]);

  function onKeyDown(event: KeyboardEvent<HTMLUListElement>): void {
    const { target } = event;
    if (!(target instanceof HTMLElement)) return;
    const row = target.closest<HTMLElement>('li[data-index]');
    if (row === null) return;
    // A page key moves as many rows as the box shows whole (the box's height as the virtualiser last saw it).
    const rowsPerBox = Math.floor((virtualizer.scrollRect?.height ?? 0) / RESULT_ROW_HEIGHT);
    const next = rowAfterKey(event, Number(row.dataset.index), list.count, rowsPerBox);
    if (next === undefined) return;
    event.preventDefault();
    setFocus({ index: next, byKey: true });
    virtualizer.scrollToIndex(next, { align: 'auto' });
    // A row already drawn takes the focus with the key; one further off takes it once drawn.
    focusKeyTarget(next);
  }

  function onFocus(event: { target: EventTarget }): void {
    if (!(event.target instanceof HTMLElement)) return;
    const row = event.target.closest<HTMLElement>('li[data-index]');
    if (row === null) return;
    const index = Number(row.dataset.index);
    if (focusedIndex !== index) setFocus({ index, byKey: false });
  }

  return (
    <div className="product-results" ref={scroller}>
      <ul
        role="list"
        aria-label="Resultados da busca"
        ref={rowsElement}
        style={{ height: `${virtualizer.getTotalSize()}px` }}
        onKeyDown={onKeyDown}
        onFocus={onFocus}
      >
        {items.map((item) => {
          const row = reader.row(item.index);
          return (
            <li
              key={item.key}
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
