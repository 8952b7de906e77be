// The panel's second column: outbox counters, the synchronisation engine's
// batch, the failed events with their manual reprocess, and the local log.
// Everything here comes from stored events and log entries, so it is drawn
// as text only.

import type { SyncMetrics } from '../api/syncEngine';
import type { SnapshotHeader } from '../native/snapshotRecords';
import type { LocalLog, SyncEvent, SyncStatus } from '../native/types';
import { labelOf } from '../ui/codeLabels';
import { formatDateTime } from '../ui/dateTimeText';
import { HardwareNotice } from './HardwareNotice';
import type { Notice } from './notice';

/** The shell's facts the diagnostics draw, as the shell held them when it drew the panel. */
export interface DeviceCenterDiagnostics {
  sync: SyncStatus;
  syncMetrics: SyncMetrics;
  snapshot: SnapshotHeader | null | undefined;
  /** Failed and dead-letter outbox events. */
  failures: SyncEvent[];
  canReprocess: boolean;
  /** Newest first, as the shell loaded them when it opened the panel. */
  logs: LocalLog[];
}

interface Props extends DeviceCenterDiagnostics {
  retryNotice: Notice | null;
  onRetry: (eventId: string) => void;
}

const present = (text: string | null | undefined): text is string => text != null && text !== '';

export function failureReason(event: SyncEvent): string {
  if (present(event.conflictCode)) return event.conflictCode;
  if (present(event.lastError)) return event.lastError;
  return 'falha';
}

export function reprocessTitle(event: SyncEvent, canReprocess: boolean): string {
  if (event.status === 'DEAD_LETTER') return 'Evento inválido preservado para diagnóstico';
  return canReprocess ? 'Tentar novamente' : 'Permissão sync.reprocess necessária';
}

function FailedEvent({ event, canReprocess, onRetry }: { event: SyncEvent; canReprocess: boolean; onRetry: (eventId: string) => void }) {
  return (
    <article className="failed-event">
      <span>{labelOf(event.status)}</span>
      <div>
        <strong>{event.eventType}</strong>
        <small>
          #{event.sequence} · {failureReason(event)}
        </small>
      </div>
      <button
        type="button"
        className="secondary"
        disabled={!canReprocess || event.status === 'DEAD_LETTER'}
        title={reprocessTitle(event, canReprocess)}
        onClick={() => onRetry(event.eventId)}
      >
        Reprocessar
      </button>
    </article>
  );
}

function LogEntry({ entry }: { entry: LocalLog }) {
  return (
    <article className={`log-entry ${entry.level.toLowerCase()}`}>
      <span>{entry.level}</span>
      <div>
        <strong>{entry.message}</strong>
        <small>
          {labelOf(entry.category)} · {formatDateTime(entry.createdAt)}
        </small>
      </div>
    </article>
  );
}

export function DiagnosticsSection({ sync, syncMetrics, snapshot, failures, canReprocess, logs, retryNotice, onRetry }: Props) {
  const products = snapshot?.productCount ?? 0;
  return (
    <section className="log-view" aria-label="Diagnóstico">
      <h3>Sincronização offline</h3>
      <p>
        {sync.pending} pendentes · {sync.failed} falhas · {sync.deadLetter} dead-letter
      </p>
      <p>
        <strong>{products.toLocaleString('pt-BR')}</strong> produtos no catálogo offline
      </p>
      <p>Última atualização: {snapshot != null ? formatDateTime(snapshot.generatedAt) : 'ainda não sincronizado'}</p>
      <p>
        Lote: {syncMetrics.running ? 'enviando' : 'aguardando'} · enviados {syncMetrics.sent} · aplicados {syncMetrics.applied}
      </p>
      <HardwareNotice notice={retryNotice} />
      {failures.map((event) => (
        <FailedEvent key={event.eventId} event={event} canReprocess={canReprocess} onRetry={onRetry} />
      ))}

      <h3>Logs locais</h3>
      {logs.length === 0 ? <p>Nenhum log registrado.</p> : logs.map((entry) => <LogEntry key={entry.id} entry={entry} />)}
    </section>
  );
}
