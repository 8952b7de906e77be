// The counter's context: sales channels and warehouses, the open cash
// session, the lists of the cash and history views, customers and sellers.
// Online it is six ERP calls sent together and taken together; offline it is
// read from the snapshot.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { CashSession, Customer, PosContext, Sale, Seller } from '../../api/records';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import { applyChange, perform, type CounterContext } from './counterContext';
import { showView } from './counterChanges';
import type { CounterChange } from './counterState';
import type { PosView } from './workspaceTypes';

export const NO_LOCAL_CATALOGUE_MESSAGE = 'Este terminal ainda não possui um catálogo local sincronizado.';

export interface LoadedPosContext {
  posContext: PosContext | undefined;
  cashSession: CashSession | undefined;
  /** Absent when the lists keep what they hold (offline). */
  cashHistory?: CashSession[];
  salesHistory?: Sale[];
  customers: Customer[];
  sellers: Seller[];
}

/** A stand-in client may answer nothing for a list. */
const listOr = <T>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

/** All six answers, or the first failure thrown. */
async function fetchPosContext(
  api: CentralApiClient,
  terminalId: string,
  businessUnitId: string,
): Promise<LoadedPosContext> {
  const [posContext, current, cashHistory, customers, sellers, sales] = await Promise.all([
    api.posContext(terminalId),
    api.currentCash(terminalId),
    api.cashHistory(businessUnitId),
    api.posCustomers(),
    api.posSellers(businessUnitId),
    api.sales(businessUnitId),
  ]);
  const hasId = current !== null && typeof current === 'object' && typeof current.id === 'string' && current.id !== '';
  return {
    posContext: posContext ?? undefined,
    cashSession: hasId ? current : undefined,
    cashHistory: listOr(cashHistory),
    salesHistory: listOr(sales),
    customers: listOr(customers),
    sellers: listOr(sellers),
  };
}

/** The context offline; undefined without a snapshot. The cash session held on the screen wins. */
export function posContextFromSnapshot(
  snapshot: SnapshotHeader | undefined,
  heldCashSession: CashSession | undefined,
): LoadedPosContext | undefined {
  if (snapshot === undefined) return undefined;
  return {
    posContext: snapshot.context,
    cashSession: heldCashSession ?? snapshot.currentCash ?? undefined,
    customers: listOr<Customer>(snapshot.customers),
    sellers: listOr<Seller>(snapshot.users),
  };
}

/**
 * Loads the counter's context again: as the ERP has it online, or the
 * snapshot offline (the lists of the cash and history views then keep what
 * they hold). When it cannot be read, the words that say why, and every list
 * stays as it was.
 */
export async function loadCounter(context: CounterContext): Promise<CounterChange> {
  const { online, snapshot } = context.shell.get();
  const { cashSession } = context.counter.get();
  if (!online) {
    const loaded = posContextFromSnapshot(snapshot, cashSession);
    return loaded === undefined ? { error: NO_LOCAL_CATALOGUE_MESSAGE } : loadedChange(loaded);
  }
  const loaded = await context.run(() => fetchPosContext(context.api, context.terminalId, context.businessUnitId));
  return loaded.ok ? loadedChange(loaded.value) : { error: loaded.error };
}

/** loadCounter, applied: for the screen's own loads, which nothing waits on. */
export async function reloadCounter(context: CounterContext): Promise<void> {
  await perform(context, loadCounter);
}

function loadedChange(loaded: LoadedPosContext): CounterChange {
  const { cashHistory, salesHistory, ...always } = loaded;
  return {
    ...always,
    ...(cashHistory !== undefined ? { cashHistory } : {}),
    ...(salesHistory !== undefined ? { salesHistory } : {}),
  };
}

/** The navigation bar and F3/F4/F6: the view, and on the history the lists loaded again. */
export function showCounterView(context: CounterContext, view: PosView): void {
  applyChange(context, showView(view));
  if (view === 'HISTORY') void reloadCounter(context);
}
