// The cash session of the terminal: opening (online, or offline as an outbox
// event when the policy allows), supplies and withdrawals, closing and the
// change of operator, which need the ERP.

import type { CentralApiClient } from '../../api/centralApiClient';
import { centsOr, type Decimal } from '../../api/decimal';
import { centsToNumber, formatMoney } from '../../api/decimalText';
import type { CashMovementKind, CashSession, PosContext } from '../../api/records';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import type { DeviceSet } from '../../devices';
import type { LocalStore } from '../../native/localStore';
import type { RunOperation } from '../workspace/runOperation';
import { enqueueOfflineEvent } from '../outbox/offlineEvent';
import { cashMovementPayload, cashOpenedPayload, localCashSession } from '../outbox/payloads';
import type { OfflineIdentity, PromptRequestInput } from '../workspace/workspaceTypes';

export interface CashContext {
  api: Pick<CentralApiClient, 'openCash' | 'cashMovement' | 'closeCash' | 'switchCashOperator'>;
  store: Pick<LocalStore, 'enqueueSyncEvent'>;
  devices: Pick<DeviceSet, 'cashDrawer'>;
  online: boolean;
  snapshot: SnapshotHeader | undefined;
  identity: OfflineIdentity;
  terminalId: string;
  posContext: PosContext | undefined;
  now: () => Date;
  newId: () => string;
  run: RunOperation;
  showError: (text: string) => void;
  showNotice: (text: string) => void;
  askPrompt: (request: PromptRequestInput) => Promise<string | null>;
  reload: () => Promise<void>;
}

function eventContext(context: CashContext) {
  return {
    store: context.store,
    snapshot: context.snapshot,
    identity: context.identity,
    now: context.now,
    newId: context.newId,
  };
}

/** Amounts typed in the cash forms (fields of step 0.01) go to the ERP as numbers. */
function typedAmount(text: string): number {
  return centsToNumber(centsOr(text));
}

/** The drawer opens at every opening and withdrawal; its simulator never fails, a real one tells why. */
async function openDrawer(context: CashContext): Promise<void> {
  await context.run(() => context.devices.cashDrawer.open());
}

/** Answers the open session, or undefined when it was not opened. */
export async function openCashSession(
  context: CashContext,
  form: { warehouseId: string; amount: string },
): Promise<CashSession | undefined> {
  const { warehouseId, amount } = form;
  if (warehouseId === '' || amount.trim() === '') return undefined;
  if (!context.online) {
    const policy = context.snapshot?.policy;
    if (!context.snapshot || policy?.enabled !== true || policy.allowCashOpen !== true) {
      context.showError('Abertura de caixa offline bloqueada pela política local.');
      return undefined;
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
      enqueueOfflineEvent(eventContext(context), {
        aggregateType: 'CashSession',
        aggregateId: session.id,
        eventType: 'CASH_OPENED',
        payload: cashOpenedPayload(session.id, warehouseId, amount),
        aggregate: session,
      }),
    );
    if (stored === undefined) return undefined;
    await openDrawer(context);
    const warehouse = context.posContext?.warehouses?.find((entry) => entry.id === warehouseId)?.name ?? 'depósito local';
    context.showNotice(`Caixa offline aberto em ${warehouse}.`);
    return session;
  }
  const session = await context.run(() =>
    context.api.openCash({
      terminalId: context.terminalId,
      warehouseId,
      openingAmount: typedAmount(amount),
      idempotencyKey: context.newId(),
    }),
  );
  if (!session) return undefined;
  await openDrawer(context);
  context.showNotice('Caixa aberto com sucesso.');
  return session;
}

/** Answers whether the movement was recorded. */
export async function recordCashMovement(
  context: CashContext,
  session: CashSession | null | undefined,
  kind: CashMovementKind,
): Promise<boolean> {
  if (!session) return false;
  const amount = await context.askPrompt({
    title: kind === 'supply' ? 'Registrar suprimento' : 'Registrar sangria',
    label: 'Valor',
    type: 'number',
    required: true,
  });
  if (amount === null || amount === '') return false;
  const reason = await context.askPrompt({ title: 'Justificativa da movimentação', label: 'Motivo', required: false });
  if (!context.online) {
    if (!context.snapshot || context.snapshot.policy?.allowCashMovements !== true) {
      context.showError('Movimentação de caixa offline bloqueada pela política local.');
      return false;
    }
    const stored = await context.run(() =>
      enqueueOfflineEvent(eventContext(context), {
        aggregateType: 'CashSession',
        aggregateId: session.id,
        eventType: kind === 'supply' ? 'CASH_SUPPLY_RECORDED' : 'CASH_WITHDRAWAL_RECORDED',
        payload: cashMovementPayload(session.id, amount, reason),
      }),
    );
    if (stored === undefined) return false;
    if (kind === 'withdrawal') await openDrawer(context);
    context.showNotice(`${kind === 'supply' ? 'Suprimento' : 'Sangria'} registrado offline.`);
    return true;
  }
  const answer = await context.run(() =>
    context.api.cashMovement(session.id, kind, {
      amount: typedAmount(amount),
      ...(reason !== null ? { reason } : {}),
      idempotencyKey: context.newId(),
    }),
  );
  if (answer === undefined || answer === null) return false;
  if (kind === 'withdrawal') await openDrawer(context);
  await context.reload();
  return true;
}

/** Answers the difference the ERP worked out, or undefined when the session stays open. */
export async function closeCashSession(
  context: CashContext,
  session: CashSession | null | undefined,
): Promise<{ differenceAmount: Decimal | undefined } | undefined> {
  if (!session) return undefined;
  if (!context.online) {
    context.showError('Fechamento de caixa exige conexão nesta versão.');
    return undefined;
  }
  const counted = await context.askPrompt({ title: 'Conferência de caixa', label: 'Valor contado', type: 'number', required: true });
  if (counted === null || counted === '') return undefined;
  const note = await context.askPrompt({ title: 'Fechamento de caixa', label: 'Observação do fechamento', required: false });
  const closed = await context.run(async () => ({
    differenceAmount: await context.api.closeCash(session.id, {
      countedAmount: typedAmount(counted),
      ...(note !== null ? { note } : {}),
      idempotencyKey: context.newId(),
    }),
  }));
  if (!closed) return undefined;
  return closed;
}

export function closedCashNotice(differenceAmount: Decimal | undefined): string {
  return `Caixa fechado. Diferença: ${formatMoney(differenceAmount ?? 0)}`;
}

/** Answers whether the operator was changed. */
export async function changeCashOperator(
  context: CashContext,
  session: CashSession | null | undefined,
  operatorId: string,
): Promise<boolean> {
  if (!session || operatorId === '') return false;
  if (!context.online) {
    context.showError('Troca de operador exige conexão.');
    return false;
  }
  const answer = await context.run(() =>
    context.api.switchCashOperator(session.id, operatorId, 'Troca solicitada no terminal'),
  );
  if (answer === undefined || answer === null) return false;
  context.showNotice('Operador do caixa alterado.');
  await context.reload();
  return true;
}
