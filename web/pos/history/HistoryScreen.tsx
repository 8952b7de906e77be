// The HISTORY view: the business unit's sales as the ERP lists them, the
// search and status filter, three figures over the shown list, and the
// actions of each sale. The sale summary opens over it while `detail` is set.

import { useState } from 'react';
import type { Sale } from '../../api/records';
import { labelOf } from '../../ui/codeLabels';
import { formatCents, formatMoney } from '../../api/decimalText';
import { formatDateTime } from '../../ui/dateTimeText';
import { filterSales, HISTORY_STATUS_FILTERS, summarizeSales } from './historyFilter';
import { SaleActions, type SaleActionHandlers } from './SaleActions';
import { SaleDetailDialog } from './SaleDetailDialog';
import { customerNameOf } from './saleFacts';
import { SaleStatusChip } from './SaleStatusChip';

export interface HistoryScreenProps extends SaleActionHandlers {
  sales: readonly Sale[];
  busy: boolean;
  online: boolean;
  detail: Sale | null;
  onRefresh: () => void;
  onDetail: (sale: Sale) => void;
}

export function HistoryScreen({ sales, busy, online, detail, onRefresh, onDetail, ...actions }: HistoryScreenProps) {
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState('');
  const shown = filterSales(sales, search, status);
  const summary = summarizeSales(shown);

  return (
    <section className="history-screen">
      <header className="history-header">
        <div>
          <span className="eyebrow">Consulta de vendas</span>
          <h2>Histórico e resumo</h2>
        </div>
        <button type="button" disabled={busy || !online} onClick={onRefresh}>
          Atualizar
        </button>
      </header>

      <div className="history-overview" role="group" aria-label="Resumo dos registros exibidos">
        <div>
          <span>Vendas finalizadas</span>
          <strong>{summary.finalizedCount}</strong>
        </div>
        <div>
          <span>Total finalizado</span>
          <strong>{formatCents(summary.finalizedTotal)}</strong>
        </div>
        <div>
          <span>Em aberto / suspensas</span>
          <strong>{summary.openCount}</strong>
        </div>
      </div>

      <div className="history-filters">
        <label>
          Buscar venda ou cliente
          <input
            type="search"
            value={search}
            placeholder="Número da venda ou nome do cliente"
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>
        <label>
          Situação
          <select value={status} onChange={(event) => setStatus(event.target.value)}>
            <option value="">Todas</option>
            {HISTORY_STATUS_FILTERS.map((code) => (
              <option key={code} value={code}>
                {labelOf(code)}
              </option>
            ))}
          </select>
        </label>
      </div>

      <p className="history-count">
        {shown.length} registro(s) exibido(s) · resumo desta lista, não do fechamento de caixa
      </p>

      <div className="history-list">
        {shown.length === 0 ? (
          <p className="history-empty">Nenhuma venda encontrada neste filtro.</p>
        ) : (
          shown.map((sale) => (
            <article key={sale.id} className="history-row" aria-label={`Venda ${sale.number}`}>
              <div className="history-sale">
                <strong>{sale.number}</strong>
                <span>{formatDateTime(sale.createdAt)}</span>
                <SaleStatusChip status={sale.status} />
              </div>
              <div className="history-value">
                <strong>{formatMoney(sale.total)}</strong>
                <span>{customerNameOf(sale)}</span>
              </div>
              <div className="history-row-actions">
                <button
                  type="button"
                  className="history-detail-button"
                  disabled={busy}
                  onClick={() => onDetail(sale)}
                >
                  Resumo
                </button>
                <SaleActions sale={sale} busy={busy} online={online} {...actions} />
              </div>
            </article>
          ))
        )}
      </div>

      {detail && <SaleDetailDialog sale={detail} busy={busy} online={online} {...actions} />}
    </section>
  );
}
