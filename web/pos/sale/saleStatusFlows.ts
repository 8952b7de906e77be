// Setting a sale aside and bringing it back: "Nova venda", suspension,
// pre-sale, cancellation, recovery of a suspended sale and the resume of an
// open one. The ERP keeps the status; a local sale is only ever dropped.

import { loadCounter } from '../workspace/loadPosContext';
import { startNewSale } from '../workspace/newSale';
import { applyChange, worksOffline, type CounterContext } from '../workspace/counterContext';
import { answeredSale, resumedSale, saleSetAside, tell } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';

export const SUSPEND_NEEDS_CONNECTION_MESSAGE = 'Suspensão e pré-venda exigem conexão.';
export const RECOVER_NEEDS_CONNECTION_MESSAGE = 'Recuperação de vendas exige conexão.';
export const LOCAL_SALE_DROPPED_NOTICE = 'Venda local ainda não finalizada foi descartada.';
export const SALE_CANCELLED_NOTICE = 'Venda cancelada. O caixa está pronto para uma nova venda.';
export const SALE_CANCELLED_PAYER_NOTICE =
  'Venda cancelada no TORVIN. A pendência Payer foi preservada para consulta; outras vendas podem continuar por meios independentes.';

export async function suspendCurrentSale(context: CounterContext): Promise<CounterChange> {
  const { sale } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) return { error: SUSPEND_NEEDS_CONNECTION_MESSAGE };
  const reason = await context.askPrompt({ title: 'Suspender venda', label: 'Motivo da suspensão', required: false });
  if (reason === null) return {};
  const answer = await context.run(() => context.api.suspendSale(sale.id, reason === '' ? undefined : reason));
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null || answer.value === '') return {};
  applyChange(context, saleSetAside());
  return loadCounter(context);
}

export async function markCurrentAsPreSale(context: CounterContext): Promise<CounterChange> {
  const { sale } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) return { error: SUSPEND_NEEDS_CONNECTION_MESSAGE };
  const answer = await context.run(() => context.api.markPreSale(sale.id));
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null) return {};
  return { ...answeredSale(answer.value), notice: 'Venda marcada como pré-venda.' };
}

/** Brings a suspended sale back from the history onto the sale view; it replaces whatever sale is on the screen. */
export async function recoverSuspendedSale(context: CounterContext, saleId: string): Promise<CounterChange> {
  if (!context.shell.get().online) return { error: RECOVER_NEEDS_CONNECTION_MESSAGE };
  const answer = await context.run(() => context.api.recoverSale(saleId));
  if (!answer.ok) return { error: answer.error };
  return answer.value === null ? {} : resumedSale(answer.value);
}

export interface CancelOptions {
  /** Reads the pending card attempt after a cancellation; its saleId tells whether it belonged to this sale. */
  loadPayerAttempt?: () => Promise<{ saleId: string } | null | undefined>;
}

export async function cancelCurrentSale(context: CounterContext, options: CancelOptions = {}): Promise<CounterChange> {
  const { sale } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) {
    // Nothing of a local sale has reached the ERP: dropping it is the whole cancellation.
    startNewSale(context);
    return { notice: LOCAL_SALE_DROPPED_NOTICE };
  }
  const reason = await context.askPrompt({ title: 'Cancelar venda', label: 'Motivo do cancelamento', required: true });
  if (reason === null || reason === '') return {};
  const answer = await context.run(() => context.api.cancelSale(sale.id, reason));
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null) return {};
  startNewSale(context);
  // An attempt that cannot be read counts as none: the cancellation is done
  // and its notice says so; the lists are loaded again whatever it answered.
  const read = options.loadPayerAttempt ? await context.run(options.loadPayerAttempt) : undefined;
  const attempt = read?.ok === true ? read.value : undefined;
  const cancelledId = typeof answer.value.id === 'string' ? answer.value.id : sale.id;
  applyChange(context, tell(attempt && attempt.saleId === cancelledId ? SALE_CANCELLED_PAYER_NOTICE : SALE_CANCELLED_NOTICE));
  return loadCounter(context);
}
