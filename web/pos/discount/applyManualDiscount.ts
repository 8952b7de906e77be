// The manual discount of the sale on the screen: a reason and a manager's PIN
// every time; online the ERP checks the PIN and works out the figures, offline
// the host checks the PIN and the policy caps the discount.

import { requireRecord } from '../../api/centralApiClient';
import type { Sale, SaleDiscount } from '../../api/records';
import { centsOr, type Cents } from '../../api/decimal';
import { centsToDecimalText } from '../../api/decimalText';
import { applyChange, currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import { showDiscountDialog } from '../workspace/counterChanges';
import type { DiscountRequest } from '../workspace/workspaceTypes';
import { checkOfflineDiscountCap, computeManualDiscount, discountBase, type ManualDiscount } from './manualDiscount';

type DialogContext = Pick<CounterContext, 'counter' | 'showNotice' | 'showError'>;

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

/** The discount and, offline, the cap; the refusal is put on the error bar. */
function checkedDiscount(context: CounterContext, sale: Sale, request: DiscountRequest): ManualDiscount | undefined {
  const discount = computeManualDiscount(discountBase(sale), request);
  if (typeof discount === 'string') {
    context.showError(discount);
    return undefined;
  }
  if (!currentSaleOnline(context)) {
    const cap = Number(context.counter.get().snapshot?.policy?.maxOfflineDiscountPct ?? 0);
    const share = checkOfflineDiscountCap(discount.amount, centsOr(sale.originalSubtotal), cap);
    if (typeof share === 'string') {
      context.showError(share);
      return undefined;
    }
  }
  return discount;
}

/**
 * "Desconto": the dialog, the reason and the manager's PIN; the sale with the
 * discount replaces the screen's. Lines may be scanned while the dialog or the
 * PIN check waits, so the sale is read again after each.
 */
export async function applyManualDiscount(context: CounterContext): Promise<void> {
  const sale = await discountedSale(context);
  if (sale) applyChange(context, { sale });
}

async function discountedSale(context: CounterContext): Promise<Sale | undefined> {
  const taken = context.counter.get().sale;
  if (!taken) return undefined;
  const request = await askDiscount(context, discountBase(taken));
  if (!request) return undefined;
  if (!checkedDiscount(context, taken, request)) return undefined;
  const reason = await context.askPrompt({ title: 'Justificativa do desconto', label: 'Motivo', required: true });
  if (!reason) return undefined;
  const pin = await context.askPrompt({
    title: 'Autorização do gestor',
    label: 'PIN administrativo de 8 dígitos',
    type: 'password',
    required: true,
  });
  if (!pin) return undefined;

  if (!currentSaleOnline(context)) {
    const approval = await context.run(() => context.store.verifyAdministrativePin(pin));
    if (!approval) return undefined;
    // Worked out on the sale as it is once approved, so a line scanned while
    // the manager typed is kept; the cap is checked again on that sale.
    const current = context.counter.get().sale;
    const sale = current?.id === taken.id ? current : taken;
    const discount = checkedDiscount(context, sale, request);
    if (!discount) return undefined;
    const record: SaleDiscount = {
      id: context.newId(),
      type: request.type,
      description: reason,
      amount: centsToDecimalText(discount.amount),
      authorizationId: context.newId(),
      authorizedById: approval.id,
      authorizedByName: approval.name,
    };
    return {
      ...sale,
      manualDiscount: centsToDecimalText(discount.amount),
      total: centsToDecimalText(discount.total),
      discounts: [...sale.discounts.filter((entry) => !MANUAL_TYPES.has(entry.type)), record],
    };
  }

  // An approval that names no authorisation cannot be applied; the manager
  // has typed the PIN, so the operator is told rather than left waiting.
  const authorizationId = await context.run(async () =>
    requireRecord((await context.api.authorizeSaleDiscount(taken.id, { pin, value: request.value, reason })) ?? null),
  );
  if (authorizationId === undefined) return undefined;
  // The discount is given once the ERP answers; an empty answer has no sale to show.
  return context.run(async () =>
    requireRecord(
      await context.api.applySaleDiscount(taken.id, { type: request.type, value: request.value, reason, authorizationId }),
    ),
  );
}
