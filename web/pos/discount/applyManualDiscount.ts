// The manual discount of the sale on the screen: a reason and a manager's PIN
// every time; online the ERP checks the PIN and works out the figures, offline
// the host checks the PIN and the policy caps the discount.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { Sale, SaleDiscount } from '../../api/records';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import type { LocalStore } from '../../native/localStore';
import { centsOr } from '../../api/decimal';
import { centsToDecimalText } from '../../api/decimalText';
import type { RunOperation } from '../finalise/finaliseContext';
import type { PromptRequestInput } from '../workspace/workspaceTypes';
import {
  checkOfflineDiscountCap,
  computeManualDiscount,
  discountBase,
  type DiscountRequest,
  type ManualDiscount,
} from './manualDiscount';

export interface DiscountContext {
  api: Pick<CentralApiClient, 'authorizeSaleDiscount' | 'applySaleDiscount'>;
  store: Pick<LocalStore, 'verifyAdministrativePin'>;
  /** Whether the sale takes the ERP's branch. */
  online: () => boolean;
  snapshot: () => SnapshotHeader | undefined;
  /** The sale as it stands now: lines may be scanned while the dialog or the PIN check waits. */
  sale: () => Sale | undefined;
  newId: () => string;
  run: RunOperation;
  showError: (text: string) => void;
  askPrompt: (request: PromptRequestInput) => Promise<string | null>;
  /** Opens the discount dialog over the base (cents); null when cancelled. */
  askDiscount: (base: number) => Promise<DiscountRequest | null>;
}

const MANUAL_TYPES = new Set(['MANUAL_AMOUNT', 'MANUAL_PERCENTAGE']);

/** The discount and, offline, the cap; the refusal is put on the error bar. */
function checkedDiscount(context: DiscountContext, sale: Sale, request: DiscountRequest): ManualDiscount | undefined {
  const discount = computeManualDiscount(discountBase(sale), request);
  if (typeof discount === 'string') {
    context.showError(discount);
    return undefined;
  }
  if (!context.online()) {
    const cap = Number(context.snapshot()?.policy?.maxOfflineDiscountPct ?? 0);
    const share = checkOfflineDiscountCap(discount.amount, centsOr(sale.originalSubtotal), cap);
    if (typeof share === 'string') {
      context.showError(share);
      return undefined;
    }
  }
  return discount;
}

/** Answers the sale with the discount, or undefined when it was not given. */
export async function applyManualDiscount(context: DiscountContext): Promise<Sale | undefined> {
  const taken = context.sale();
  if (!taken) return undefined;
  const request = await context.askDiscount(discountBase(taken));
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

  if (!context.online()) {
    const approval = await context.run(() => context.store.verifyAdministrativePin(pin));
    if (!approval) return undefined;
    // Worked out on the sale as it is once approved, so a line scanned while
    // the manager typed is kept; the cap is checked again on that sale.
    const sale = context.sale()?.id === taken.id ? (context.sale() as Sale) : taken;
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

  const authorizationId = await context.run(() =>
    context.api.authorizeSaleDiscount(taken.id, { pin, value: request.value, reason }),
  );
  if (authorizationId === undefined) return undefined;
  return context.run(() =>
    context.api.applySaleDiscount(taken.id, { type: request.type, value: request.value, reason, authorizationId }),
  );
}
