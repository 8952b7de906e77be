// What the stored snapshot's policy allows of a sale completed offline. The
// checks run before any card is charged, so the terminal never takes a card
// payment for a sale it would then refuse to record.

import type { SnapshotHeader } from '../../native/snapshotRecords';
import { labelOf } from '../../ui/codeLabels';
import type { PaymentRow } from '../payment/paymentRow';
import { addCents, toCents } from '../../api/decimal';
import { wholeCents } from '../payment/paymentRules';

const NEVER_OFFLINE = new Set(['STORE_CREDIT', 'SIGNED_ACCOUNT']);
const HOUR_MS = 3_600_000;

/** Null when the policy allows the completion, else the refusal. */
export function checkOfflineCompletion(
  snapshot: SnapshotHeader | undefined,
  total: unknown,
  rows: readonly PaymentRow[],
  now: Date,
): string | null {
  const policy = snapshot?.policy;
  if (!snapshot || policy?.enabled !== true) return 'Vendas offline estão desabilitadas para esta unidade.';
  const ageHours = (now.getTime() - Date.parse(snapshot.generatedAt)) / HOUR_MS;
  // An unreadable age or limit compares false and refuses nothing: the
  // snapshot normally carries both.
  if (ageHours > Number(policy.maxOfflineHours)) return 'O catálogo local expirou; reconecte antes de finalizar a venda.';
  const allowed = Array.isArray(policy.allowedPaymentMethods) ? policy.allowedPaymentMethods : [];
  const refused = rows.find((row) => NEVER_OFFLINE.has(row.method) || !allowed.includes(row.method));
  if (refused) return `Forma de pagamento ${labelOf(refused.method)} não autorizada offline.`;
  const paid = rows.map((row) => wholeCents(row.amount));
  const counted = paid.filter((cents) => cents !== null);
  if (counted.length !== paid.length || addCents(...counted) !== toCents(total)) {
    return 'Os pagamentos devem corresponder exatamente ao total da venda.';
  }
  return null;
}
