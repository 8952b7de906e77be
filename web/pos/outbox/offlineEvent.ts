// The one way the counter writes a domain event while the ERP is out of
// reach: the event's context comes from the stored snapshot and the signed-in
// operator, and every call is a new event with its own keys.

import type { SnapshotHeader } from '../../native/snapshotRecords';
import type { LocalStore } from '../../native/localStore';
import type { SyncEventInput } from '../../native/types';
import type { OfflineIdentity } from '../workspace/workspaceTypes';

export type OfflineAggregateType = 'CashSession' | 'Sale';
export type OfflineEventType = 'CASH_OPENED' | 'CASH_SUPPLY_RECORDED' | 'CASH_WITHDRAWAL_RECORDED' | 'SALE_COMPLETED';

export interface OfflineEventContext {
  store: Pick<LocalStore, 'enqueueSyncEvent'>;
  snapshot: SnapshotHeader | undefined;
  identity: OfflineIdentity;
  now: () => Date;
  newId: () => string;
}

/**
 * The outbox's context out of the counter's: its store, identity, clock and
 * ids, with the snapshot the flow read (a flow that checked the snapshot
 * before its wait hands in the one it checked).
 */
export function offlineEventContext(
  context: Pick<OfflineEventContext, 'store' | 'identity' | 'now' | 'newId'>,
  snapshot: SnapshotHeader | undefined,
): OfflineEventContext {
  return { store: context.store, snapshot, identity: context.identity, now: context.now, newId: context.newId };
}

export interface OfflineEvent {
  aggregateType: OfflineAggregateType;
  aggregateId: string;
  eventType: OfflineEventType;
  payload: unknown;
  /** Stored beside the event as the aggregate's latest state; absent for cash movements. */
  aggregate?: unknown;
}

/** Stores the event as pending and answers its outbox sequence number. */
export async function enqueueOfflineEvent(context: OfflineEventContext, event: OfflineEvent): Promise<number> {
  const { snapshot } = context;
  if (!snapshot) throw new Error('Snapshot offline indisponível');
  const at = context.now().toISOString();
  // A snapshot field that is missing stays out of the event; the host then
  // refuses the event with its own message rather than storing a blank one.
  // Hence the one cast: the event may lack a context field its type requires.
  const input = {
    eventId: context.newId(),
    aggregateType: event.aggregateType,
    aggregateId: event.aggregateId,
    eventType: event.eventType,
    payload: event.payload,
    ...presentText('tenantId', snapshot.tenantId),
    ...presentText('companyId', snapshot.companyId),
    ...presentText('businessUnitId', snapshot.businessUnitId),
    ...presentText('terminalId', snapshot.terminalId),
    userId: context.identity.userId,
    deviceId: context.identity.deviceId,
    occurredAt: at,
    createdAt: at,
    idempotencyKey: context.newId(),
  } as SyncEventInput;
  return context.store.enqueueSyncEvent(input, event.aggregate);
}

function presentText(key: string, value: unknown): Record<string, string> {
  return typeof value === 'string' ? { [key]: value } : {};
}
