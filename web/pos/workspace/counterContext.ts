// What the counter's flows work on: the ports (the ERP client, the host's
// store, the devices, the clock), the counter's store, which they read after
// every wait, and the guards that must hold before a flow's first wait. The
// screen builds one when its ports change; tests build their own.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { Sale } from '../../api/records';
import type { PayerAttempt } from '../../devices';
import type { LocalStore } from '../../native/localStore';
import { isLocalSaleNumber } from '../offline/localSale';
import { screenChanges } from '../../ui/screenChanges';
import { operationEnded, operationStarted } from './counterChanges';
import type { CounterChange, CounterState, CounterStore } from './counterState';
import { runOperation, type RunOperation } from './runOperation';
import type { ShellFactsReader } from './shellFacts';
import type { CatalogueSearch, OfflineIdentity, PromptRequest, PromptRequestInput } from './workspaceTypes';

/** Guards read synchronously before a flow's first wait; changing them draws nothing. */
export interface CounterHolders {
  /** The add under way, until it ends however it ends. */
  addingProduct: Promise<unknown> | undefined;
  /** Searches begun on this screen: a hit chosen before a later search is not added. */
  searchesStarted: number;
  /** The id of the sale whose lines are being changed at the ERP. */
  changingSaleId: string | undefined;
  /** That change, for an add to wait on: two changes of one sale in flight could answer out of order. */
  saleChange?: Promise<unknown>;
  /** A finalization runs. */
  finalizing: boolean;
  /** Sales changed on this screen while offline: they stay local until completed or dropped. */
  localSaleIds: Set<string>;
}

export function createCounterHolders(): CounterHolders {
  return { addingProduct: undefined, searchesStarted: 0, changingSaleId: undefined, finalizing: false, localSaleIds: new Set() };
}

/** What the counter reaches the world through. */
export interface CounterPorts {
  api: CentralApiClient;
  /** The host's store: the outbox, the manager PIN. */
  store: LocalStore;
  terminalId: string;
  companyId: string;
  businessUnitId: string;
  identity: OfflineIdentity;
  /** The shell's connection, snapshot, devices and configuration, read where they are used. */
  shell: ShellFactsReader;
  /** The offline catalogue the shell keeps: the one of the snapshot the shell holds answers the searches. */
  catalogue: CatalogueSearch;
  /** The shell's notice bar. */
  showNotice: (text: string) => void;
  /** Puts the cursor in the search field once the screen has drawn. */
  focusSearch: () => void;
  now: () => Date;
  newId: () => string;
  /** The ledger's unsettled Payer attempt, read when the configured card terminal is not the Payer adapter. */
  readUnsettledPayerAttempt: () => Promise<PayerAttempt | null>;
}

export interface CounterContext extends CounterPorts {
  counter: CounterStore;
  holders: CounterHolders;
  /**
   * Runs an ERP call or a host command with the busy flag, and hands back its
   * value or the words of its failure, which the flow puts in the one change
   * it hands back like any other outcome.
   */
  run: RunOperation;
  /** Opens the prompt and waits for the cashier's text (null on "Cancelar"). */
  askPrompt: (request: PromptRequestInput) => Promise<string | null>;
}

/**
 * The busy flag and the prompt are the context's own: they are set here,
 * beneath applyChange. An operation's start empties the error bar, but not
 * while a finalization runs: its bar keeps what it shows until the run ends.
 */
export function createCounterContext(ports: CounterPorts, counter: CounterStore, holders: CounterHolders): CounterContext {
  const frame = {
    started: () => counter.apply(operationStarted(holders.finalizing)),
    ended: () => counter.apply(operationEnded()),
  };
  return {
    ...ports,
    counter,
    holders,
    run: (task) => runOperation(frame, task),
    askPrompt: (input) =>
      new Promise<string | null>((resolve) => {
        const request: PromptRequest = { ...input, resolve };
        counter.get().prompt?.resolve(null); // a caller left waiting would never finish
        counter.apply({ prompt: request, promptValue: '' });
      }),
  };
}

/** Closes the prompt with the cashier's answer. */
export function answerPrompt(context: Pick<CounterContext, 'counter'>, value: string | null): void {
  const request = context.counter.get().prompt;
  context.counter.apply({ prompt: undefined });
  request?.resolve(value);
}

/**
 * Applies what a flow handed back, in one step of the store: the fields and
 * its error text; its notice goes to the shell's bar. Every change of the
 * counter's state goes through here; perform runs a flow and applies the one
 * change it hands back, which is how the screen starts a flow.
 */
export const { applyChange, perform } = screenChanges<Pick<CounterContext, 'counter' | 'showNotice'>, CounterState, CounterChange>(
  (context) => context.counter,
  (context, { notice, error, ...fields }) => {
    if (notice !== undefined) context.showNotice(notice);
    return error === undefined ? fields : { ...fields, errorText: error };
  },
);

/** Whether the sale on the screen is local: built or changed offline, or numbered as a local sale. */
export function saleIsLocal(context: Pick<CounterContext, 'holders'>, sale: Sale | undefined): boolean {
  if (sale === undefined) return false;
  return isLocalSaleNumber(sale.number) || context.holders.localSaleIds.has(sale.id);
}

/** Whether the sale can still be changed and paid: a draft or a pre-sale. */
export function saleIsEditable(sale: Pick<Sale, 'status'> | undefined): boolean {
  return sale?.status === 'DRAFT' || sale?.status === 'PRE_SALE';
}

/**
 * Whether an action on the sale takes the offline branch: offline, or a local
 * sale whatever the connection says (the ERP never heard of its id or lines).
 */
export function worksOffline(context: Pick<CounterContext, 'holders' | 'shell'>, sale: Sale | undefined): boolean {
  return !context.shell.get().online || saleIsLocal(context, sale);
}

/** Whether the current sale takes the ERP's branch, read now. */
export function currentSaleOnline(context: Pick<CounterContext, 'holders' | 'counter' | 'shell'>): boolean {
  return !worksOffline(context, context.counter.get().sale);
}
