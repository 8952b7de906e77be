// Records of the synchronisation endpoints: the offline snapshot, its policy,
// and the batch of outbox events with the server's verdicts.

import type { SyncEvent } from '../native/types';
import type { CashSession, Customer, PosContext, Product, Seller } from './records';

export interface OfflinePolicy {
  enabled: boolean;
  allowCashOpen: boolean;
  allowCashMovements: boolean;
  maxOfflineHours: number;
  allowedPaymentMethods: string[];
  maxOfflineDiscountPct?: number | null;
  [key: string]: unknown;
}

/** The offline snapshot of one terminal, stored whole. */
export interface SyncSnapshot {
  terminalId: string;
  tenantId: string;
  companyId: string;
  businessUnitId: string;
  generatedAt: string;
  permissions: string[];
  context: PosContext;
  currentCash: CashSession | null;
  customers: Customer[];
  users: Seller[];
  products: Product[];
  policy: OfflinePolicy;
  [key: string]: unknown;
}

export type SyncResultStatus = 'APPLIED' | 'DUPLICATE' | 'REJECTED' | 'CONFLICT' | 'RETRY';
export type SyncConflictCode = 'OUT_OF_ORDER' | 'PARTIAL_ACK' | 'SERVER_UNAVAILABLE' | 'MAX_ATTEMPTS';

export interface SyncEventResult {
  eventId: string;
  status: SyncResultStatus | string;
  retryable?: boolean;
  conflictCode?: SyncConflictCode | string | null;
  message?: string | null;
  [key: string]: unknown;
}

/** One event as it travels to the ERP: exactly these members, in this order. */
export interface OutgoingSyncEvent {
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

export interface SyncEventsRequest {
  events: OutgoingSyncEvent[];
}

export interface SyncEventsResponse {
  results: SyncEventResult[];
}

/** Strips the outbox's own bookkeeping from an event. */
export function toOutgoingSyncEvent(event: SyncEvent): OutgoingSyncEvent {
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
