// The cash session of the terminal: opening (online, or offline as an outbox
// event when the policy allows), supplies and withdrawals, closing and the
// change of operator, which need the ERP.

import { centsOr, type Decimal } from '../../api/decimal';
import { centsToNumber, formatMoney } from '../../api/decimalText';
import type { CashMovementKind } from '../../api/records';
import { enqueueOfflineEvent, offlineEventContext } from '../outbox/offlineEvent';
import { cashMovementPayload, cashOpenedPayload, localCashSession } from '../outbox/payloads';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import { cashSessionClosed, tell } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';
import { loadCounter } from '../workspace/loadPosContext';

/** Amounts typed in the cash forms (fields of step 0.01) go to the ERP as numbers. */
function typedAmount(text: string): number {
  return centsToNumber(centsOr(text));
}

/**
 * The drawer opens at every opening and withdrawal; its simulator never
 * fails, a real one tells why: the change that shows its words, or nothing.
 */
async function openDrawer(context: CounterContext): Promise<CounterChange> {
  const { cashDrawer } = context.shell.get().devices;
  const opened = await context.run(() => cashDrawer.open());
  return opened.ok ? {} : { error: opened.error };
}

/** "Abrir caixa": the session opened becomes the counter's. */
export async function openCashSession(context: CounterContext, form: { warehouseId: string; amount: string }): Promise<CounterChange> {
  const { warehouseId, amount } = form;
  if (warehouseId === '' || amount.trim() === '') return {};
  const { online, snapshot } = context.shell.get();
  if (!online) {
    const policy = snapshot?.policy;
    if (!snapshot || policy?.enabled !== true || policy.allowCashOpen !== true) {
      return { error: 'Abertura de caixa offline bloqueada pela política local.' };
    }
    const session = localCashSession({
      id: context.newId(),
      terminalId: context.terminalId,
      userId: context.identity.userId,
      warehouseId,
      openingAmount: amount,
      openedAt: context.now().toISOString(),
    });
    const stored = await context.run(() =>
      enqueueOfflineEvent(offlineEventContext(context, context.shell.get().snapshot), {
        aggregateType: 'CashSession',
        aggregateId: session.id,
        eventType: 'CASH_OPENED',
        payload: cashOpenedPayload(session.id, warehouseId, amount),
        aggregate: session,
      }),
    );
    if (!stored.ok) return { error: stored.error };
    const drawer = await openDrawer(context);
    const warehouse = context.counter.get().posContext?.warehouses?.find((entry) => entry.id === warehouseId)?.name ?? 'depósito local';
    return { cashSession: session, notice: `Caixa offline aberto em ${warehouse}.`, ...drawer };
  }
  const session = await context.run(() =>
    context.api.openCash({
      terminalId: context.terminalId,
      warehouseId,
      openingAmount: typedAmount(amount),
      idempotencyKey: context.newId(),
    }),
  );
  if (!session.ok) return { error: session.error };
  if (!session.value) return {};
  const drawer = await openDrawer(context);
  return { cashSession: session.value, notice: 'Caixa aberto com sucesso.', ...drawer };
}

/**
 * "Suprimento" and "Sangria" of the open session: the amount and the reason
 * are asked first, then the connection is read, since the link may drop
 * while a prompt is open (the movement then follows the offline rule).
 */
export async function recordCashMovement(context: CounterContext, kind: CashMovementKind): Promise<CounterChange> {
  const session = context.counter.get().cashSession;
  if (!session) return {};
  const amount = await context.askPrompt({
    title: kind === 'supply' ? 'Registrar suprimento' : 'Registrar sangria',
    label: 'Valor',
    type: 'number',
    required: true,
  });
  if (amount === null || amount === '') return {};
  const reason = await context.askPrompt({ title: 'Justificativa da movimentação', label: 'Motivo', required: false });
  const { online, snapshot } = context.shell.get();
  if (!online) {
    if (!snapshot || snapshot.policy?.allowCashMovements !== true) {
      return { error: 'Movimentação de caixa offline bloqueada pela política local.' };
    }
    const stored = await context.run(() =>
      enqueueOfflineEvent(offlineEventContext(context, context.shell.get().snapshot), {
        aggregateType: 'CashSession',
        aggregateId: session.id,
        eventType: kind === 'supply' ? 'CASH_SUPPLY_RECORDED' : 'CASH_WITHDRAWAL_RECORDED',
        payload: cashMovementPayload(session.id, amount, reason),
      }),
    );
    if (!stored.ok) return { error: stored.error };
    const drawer = kind === 'withdrawal' ? await openDrawer(context) : {};
    return { notice: `${kind === 'supply' ? 'Suprimento' : 'Sangria'} registrado offline.`, ...drawer };
  }
  const answer = await context.run(() =>
    context.api.cashMovement(session.id, kind, {
      amount: typedAmount(amount),
      ...(reason !== null ? { reason } : {}),
      idempotencyKey: context.newId(),
    }),
  );
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null) return {};
  const drawer = kind === 'withdrawal' ? await openDrawer(context) : {};
  // A drawer that failed stays told unless the reload fails after it.
  return { ...drawer, ...(await loadCounter(context)) };
}

/**
 * "Fechar caixa": the counted amount and a note, then the ERP's difference in
 * the notice. The sale being built belongs to the closed session: it is
 * dropped without asking the ERP.
 */
export async function closeCashSession(context: CounterContext): Promise<CounterChange> {
  const session = context.counter.get().cashSession;
  if (!session) return {};
  if (!context.shell.get().online) return { error: 'Fechamento de caixa exige conexão nesta versão.' };
  const counted = await context.askPrompt({ title: 'Conferência de caixa', label: 'Valor contado', type: 'number', required: true });
  if (counted === null || counted === '') return {};
  const note = await context.askPrompt({ title: 'Fechamento de caixa', label: 'Observação do fechamento', required: false });
  const closed = await context.run(async () => ({
    differenceAmount: await context.api.closeCash(session.id, {
      countedAmount: typedAmount(counted),
      ...(note !== null ? { note } : {}),
      idempotencyKey: context.newId(),
    }),
  }));
  if (!closed.ok) return { error: closed.error };
  applyChange(context, cashSessionClosed(closedCashNotice(closed.value.differenceAmount)));
  return loadCounter(context);
}

export function closedCashNotice(differenceAmount: Decimal | undefined): string {
  return `Caixa fechado. Diferença: ${formatMoney(differenceAmount ?? 0)}`;
}

/** The operator picked in the session's list. */
export async function changeCashOperator(context: CounterContext, operatorId: string): Promise<CounterChange> {
  const session = context.counter.get().cashSession;
  if (!session || operatorId === '') return {};
  if (!context.shell.get().online) return { error: 'Troca de operador exige conexão.' };
  const answer = await context.run(() =>
    context.api.switchCashOperator(session.id, operatorId, 'Troca solicitada no terminal'),
  );
  if (!answer.ok) return { error: answer.error };
  if (answer.value === null) return {};
  applyChange(context, tell('Operador do caixa alterado.'));
  return loadCounter(context);
}
