// One hit of the result list: its name in bold, "{sku} · {price}", and the
// variant select or "Adicionar"; or, while its row is on its way from the
// list, a quiet placeholder of the same height. Each text line is one line
// on the screen (the style sheet cuts a long one short with an ellipsis, so
// every row keeps the list's one height); the row's text stays whole for a
// screen reader, and the name's whole text is its tooltip.

import { memo } from 'react';
import type { ResultRow } from '../offline/resultList';
import { formatMoney } from '../../api/decimalText';

interface ResultRowViewProps {
  row: ResultRow;
  /** The hit's place in the list, handed back with the choice. */
  index: number;
  onChoose: (index: number, variantId: string | undefined) => void;
}

/** Drawn again only when its row, place or handler changes, not on every scroll of the list. */
export const ResultRowView = memo(function ResultRowView({ row, index, onChoose }: ResultRowViewProps) {
  return (
    <>
      <div>
        <b title={row.name}>{row.name}</b>
        <small>
          {row.sku} · {row.allowPosPriceOverride ? 'Informar preço ao adicionar' : formatMoney(row.suggestedPrice)}
        </small>
      </div>
      {row.variants.length > 0 ? (
        <select
          aria-label={`Variação de ${row.name}`}
          value=""
          onChange={(event) => {
            if (event.target.value !== '') onChoose(index, event.target.value);
          }}
        >
          <option value="">Escolher variação</option>
          {row.variants.map((variant) => (
            <option key={variant.id} value={variant.id}>
              {variant.name}
            </option>
          ))}
        </select>
      ) : (
        <button type="button" onClick={() => onChoose(index, undefined)}>
          Adicionar
        </button>
      )}
    </>
  );
});

/** The two text lines and the control's place, drawn empty: the row keeps its height when its text arrives. */
export function RowPlaceholder() {
  return (
    <>
      <div aria-hidden="true">
        <b>&nbsp;</b>
        <small>&nbsp;</small>
      </div>
      <span className="result-placeholder-control" aria-hidden="true" />
    </>
  );
}
