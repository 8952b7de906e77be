// One hit of the result list: its name in bold, "{sku} · {price}", and the
// variant select or "Adicionar"; or, while its row is on its way from the
// list, a quiet placeholder of the same height.

import type { ResultRow } from '../offline/resultList';
import { formatMoney } from '../../api/decimalText';

interface ResultRowViewProps {
  row: ResultRow;
  onChoose: (variantId: string | undefined) => void;
}

export function ResultRowView({ row, onChoose }: ResultRowViewProps) {
  return (
    <>
      <div>
        <b>{row.name}</b>
        <small>
          {row.sku} · {row.allowPosPriceOverride ? 'Informar preço ao adicionar' : formatMoney(row.suggestedPrice)}
        </small>
      </div>
      {row.variants.length > 0 ? (
        <select
          aria-label={`Variação de ${row.name}`}
          value=""
          onChange={(event) => {
            if (event.target.value !== '') onChoose(event.target.value);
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
        <button type="button" onClick={() => onChoose(undefined)}>
          Adicionar
        </button>
      )}
    </>
  );
}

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
