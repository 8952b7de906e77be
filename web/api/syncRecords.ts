// Records of the synchronisation endpoints: the batch of outbox events with
// the server's verdicts. The offline snapshot is declared with the local store
// that keeps it (native/snapshotRecords.ts), and an event's result with the
// store that records it, re-exported here.

import type { SyncEvent, SyncEventResult } from '../native/types';

export type { SyncEventResult } from '../native/types';

/** One event as it travels to the ERP: exactly these members, in this order. */
interface OutgoingSyncEvent {
  eventId: string;
  aggregateId: string;
  aggregateType: string;
  eventType: string;
  payload: unknown;
  tenantId: string;
  companyId: string;
  businessUnitId: string;
  terminalId: string;
  userId: string;
  deviceId: string;
  sequence: number;
  occurredAt: string;
  createdAt: string;
  idempotencyKey: string;
}

interface SyncEventsRequest {
  events: OutgoingSyncEvent[];
}

export interface SyncEventsResponse {
  /** Absent in an answer that the engine counts as a failed push. */
  results?: SyncEventResult[];
}

/** Strips the outbox's own bookkeeping from an event. */
function toOutgoingSyncEvent(event: SyncEvent): OutgoingSyncEvent {
  return {
    eventId: event.eventId,
    aggregateId: event.aggregateId,
    aggregateType: event.aggregateType,
    eventType: event.eventType,
    payload: event.payload,
    tenantId: event.tenantId,
    companyId: event.companyId,
    businessUnitId: event.businessUnitId,
    terminalId: event.terminalId,
    userId: event.userId,
    deviceId: event.deviceId,
    sequence: event.sequence,
    occurredAt: event.occurredAt,
    createdAt: event.createdAt,
    idempotencyKey: event.idempotencyKey,
  };
}

export function syncEventsRequest(events: readonly SyncEvent[]): SyncEventsRequest {
  return { events: events.map(toOutgoingSyncEvent) };
}
