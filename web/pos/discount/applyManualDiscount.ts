// The manual discount of the sale on the screen: a reason and a manager's PIN
// every time; online the ERP checks the PIN and works out the figures, offline
// the host checks the PIN and the policy caps the discount.

import { requireRecord } from '../../api/centralApiClient';
import type { Sale, SaleDiscount } from '../../api/records';
import { centsOr, type Cents } from '../../api/decimal';
import { centsToDecimalText } from '../../api/decimalText';
import { applyChange, currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import { answeredSale, showDiscountDialog } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';
import type { DiscountRequest } from '../workspace/workspaceTypes';
import { checkOfflineDiscountCap, computeManualDiscount, discountBase, type ManualDiscount } from './manualDiscount';

type DialogContext = Pick<CounterContext, 'counter' | 'showNotice'>;

/** Opens the discount dialog over the base and waits for the cashier (null on "Cancelar"). */
function askDiscount(context: DialogContext, base: Cents): Promise<DiscountRequest | null> {
  return new Promise((resolve) => applyChange(context, showDiscountDialog({ base, resolve })));
}

/** Closes the discount dialog with what the cashier gave. */
export function answerDiscount(context: DialogContext, given: DiscountRequest | null): void {
  const request = context.counter.get().discountRequest;
  applyChange(context, showDiscountDialog(null));
  request?.resolve(given);
}

const MANUAL_TYPES = new Set(['MANUAL_AMOUNT', 'MANUAL_PERCENTAGE']);

/** The discount and, offline, the cap; a text says why it is refused. */
function checkedDiscount(context: CounterContext, sale: Sale, request: DiscountRequest): ManualDiscount | string {
  const discount = computeManualDiscount(discountBase(sale), request);
  if (typeof discount === 'string' || currentSaleOnline(context)) return discount;
  const cap = Number(context.shell.get().snapshot?.policy?.maxOfflineDiscountPct ?? 0);
  const share = checkOfflineDiscountCap(discount.amount, centsOr(sale.originalSubtotal), cap);
  return typeof share === 'string' ? share : discount;
}

/**
 * "Desconto": the dialog, the reason and the manager's PIN; the sale with the
 * discount replaces the screen's. Lines may be scanned while the dialog or the
 * PIN check waits, so the sale is read again after each.
 */
export async function applyManualDiscount(context: CounterContext): Promise<CounterChange> {
  const taken = context.counter.get().sale;
  if (!taken) return {};
  const request = await askDiscount(context, discountBase(taken));
  if (!request) return {};
  const refusal = checkedDiscount(context, taken, request);
  if (typeof refusal === 'string') return { error: refusal };
  const reason = await context.askPrompt({ title: 'Justificativa do desconto', label: 'Motivo', required: true });
  if (!reason) return {};
  const pin = await context.askPrompt({
    title: 'Autorização do gestor',
    label: 'PIN administrativo de 8 dígitos',
    type: 'password',
    required: true,
  });
  if (!pin) return {};

  if (!currentSaleOnline(context)) {
    const approved = await context.run(() => context.store.verifyAdministrativePin(pin));
    if (!approved.ok) return { error: approved.error };
    const approval = approved.value;
    // Worked out on the sale as it is once approved, so a line scanned while
    // the manager typed is kept; the cap is checked again on that sale.
    const current = context.counter.get().sale;
    const sale = current?.id === taken.id ? current : taken;
    const discount = checkedDiscount(context, sale, request);
    if (typeof discount === 'string') return { error: discount };
    const record: SaleDiscount = {
      id: context.newId(),
      type: request.type,
      description: reason,
      amount: centsToDecimalText(discount.amount),
      authorizationId: context.newId(),
      authorizedById: approval.id,
      authorizedByName: approval.name,
    };
    return answeredSale({
      ...sale,
      manualDiscount: centsToDecimalText(discount.amount),
      total: centsToDecimalText(discount.total),
      discounts: [...sale.discounts.filter((entry) => !MANUAL_TYPES.has(entry.type)), record],
    });
  }

  // An approval that names no authorisation cannot be applied; the manager
  // has typed the PIN, so the operator is told rather than left waiting.
  const authorizationId = await context.run(async () =>
    requireRecord((await context.api.authorizeSaleDiscount(taken.id, { pin, value: request.value, reason })) ?? null),
  );
  if (!authorizationId.ok) return { error: authorizationId.error };
  // The discount is given once the ERP answers; an empty answer has no sale to show.
  const discounted = await context.run(async () =>
    requireRecord(
      await context.api.applySaleDiscount(taken.id, { type: request.type, value: request.value, reason, authorizationId: authorizationId.value }),
    ),
  );
  return discounted.ok ? answeredSale(discounted.value) : { error: discounted.error };
}
