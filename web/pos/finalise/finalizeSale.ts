// Turning the sale on the screen into a finished one: the rows' checks, the
// Payer guard, the card authorisations, then the ERP's finalize call online or
// the outbox offline, and the receipts and the drawer afterwards.

import { failureText } from '../../api/failureText';
import type { Sale } from '../../api/records';
import { isPayerTef, type TefAuthorization } from '../../devices';
import { centsOr } from '../../api/decimal';
import { centsToNumber, formatMoney } from '../../api/decimalText';
import { enqueueOfflineEvent } from '../outbox/offlineEvent';
import { finishedLocalSale, paymentInput, saleCompletedPayload } from '../outbox/payloads';
import type { PaymentRow } from '../payment/paymentRow';
import { checkPaymentAmounts, checkSignedAccount, hasSignedAccountPayment, withManualCardMetadata } from '../payment/paymentRules';
import type { FinaliseContext } from './finaliseContext';
import { checkOfflineCompletion } from './offlinePolicy';
import { checkPayerGuard } from './payerGuard';
import { loadPayerAttempt } from './payerAttempt';
import { printSignedAccountReceipt, printWithCopies, provisionalReceipt } from './printing';

export interface FinaliseInput {
  sale: Sale | null | undefined;
  rows: readonly PaymentRow[];
  issueFiscal: boolean;
}

/** Set once the sale is recorded: from then on it counts as done, whatever fails later. */
export interface FinaliseMark {
  finalizedSale?: Sale;
}

function tefMetadata(row: PaymentRow, authorization: TefAuthorization, payer: boolean) {
  const metadata: Record<string, string> = { numero_autorizacao: authorization.authorizationCode };
  if (authorization.acquirerDocument) metadata.cnpj_credenciadora = authorization.acquirerDocument;
  if (authorization.cardBrand) metadata.bandeira_operadora = authorization.cardBrand;
  metadata.modalidade = row.cardType || (payer ? 'DEBIT' : 'CREDIT');
  metadata.source = 'TEF';
  return metadata;
}

/**
 * The steps of a confirmation. Resolves when it stopped with a message on the
 * error bar or finished; rejects with the failure that confirmPayment shows.
 */
export async function finalizeCurrentSale(context: FinaliseContext, input: FinaliseInput, mark: FinaliseMark): Promise<void> {
  const { sale } = input;
  if (!sale) return;
  const manual = withManualCardMetadata(input.rows);
  if (typeof manual === 'string') throw new Error(manual);
  let working = manual;
  const amounts = checkPaymentAmounts(sale.total, working);
  if (amounts) {
    context.showError(amounts);
    return;
  }
  const { tef } = context.devices;
  const payer = isPayerTef(tef);
  const attempt = await loadPayerAttempt(context);
  const guard = checkPayerGuard(attempt, sale.id, working);
  if (guard) throw new Error(guard);
  if (attempt && attempt.saleId === sale.id && !payer) {
    context.showError('Consulte esta tentativa na configuração Payer de origem antes de concluir a mesma venda.');
    return;
  }
  const cardRows = working.filter((row) => row.method === 'CARD_TEF');
  if (payer && cardRows.length > 0) {
    if (!context.online()) {
      context.showError('Reconecte ao TORVIN antes de cobrar pela Payer.');
      return;
    }
    if (cardRows.length > 1) {
      context.showError('Use apenas um pagamento Payer por venda nesta versão.');
      return;
    }
  }
  const signed = checkSignedAccount(sale, working, context.companyId);
  if (signed) {
    context.showError(signed);
    return;
  }
  // Offline, the policy is asked before a card is charged: a sale it refuses
  // must not leave an authorised card behind.
  if (!context.online()) {
    const refusal = checkOfflineCompletion(context.snapshot(), sale.total, working, context.now());
    if (refusal) {
      context.showError(refusal);
      return;
    }
  }

  for (let index = 0; index < working.length; index += 1) {
    const row = working[index];
    if (row.method !== 'CARD_TEF' || row.reference !== '') continue;
    if (payer) context.setPayerLocked(true);
    const authorization = await context.run(() =>
      tef.authorize({
        amount: centsToNumber(centsOr(row.amount)),
        paymentMethod: 'CARD',
        idempotencyKey: row.id,
        saleId: sale.id,
        cardType: row.cardType || 'DEBIT',
      }),
    );
    if (!authorization) return;
    working = working.map((candidate, position) =>
      position === index
        ? { ...candidate, reference: authorization.transactionId, metadata: tefMetadata(candidate, authorization, payer) }
        : candidate,
    );
    context.setRows(working);
  }
  context.setRows(working);

  if (!context.online()) await finalizeOffline(context, sale, working, input.issueFiscal, mark);
  else await finalizeOnline(context, sale, working, input.issueFiscal, mark);
}

async function finalizeOffline(
  context: FinaliseContext,
  sale: Sale,
  rows: PaymentRow[],
  issueFiscal: boolean,
  mark: FinaliseMark,
): Promise<void> {
  // Asked again: the connection may have dropped while a card was authorised.
  const snapshot = context.snapshot();
  const refusal = checkOfflineCompletion(snapshot, sale.total, rows, context.now());
  if (refusal || !snapshot) {
    context.showError(refusal ?? 'Vendas offline estão desabilitadas para esta unidade.');
    return;
  }
  const finished = finishedLocalSale(sale, rows, context.now().toISOString());
  const payload = saleCompletedPayload({
    sale,
    rows,
    cashSession: context.cashSession,
    posContext: context.posContext,
    priceCapturedAt: snapshot.generatedAt,
    issueFiscal,
  });
  const stored = await context.run(() =>
    enqueueOfflineEvent(
      { store: context.store, snapshot, identity: context.identity, now: context.now, newId: context.newId },
      { aggregateType: 'Sale', aggregateId: sale.id, eventType: 'SALE_COMPLETED', payload, aggregate: finished },
    ),
  );
  if (stored === undefined) return;
  mark.finalizedSale = finished;
  context.setCurrentSale(finished);
  context.closeDialog();
  context.showNotice(
    issueFiscal
      ? `Venda ${finished.number} concluída offline. A NFC-e será solicitada após a sincronização.`
      : `Venda ${finished.number} concluída offline e pendente de sincronização.`,
  );
  if (context.configuration.autoPrintNonFiscal) await printWithCopies(context, provisionalReceipt(finished, issueFiscal));
  if (context.configuration.openDrawerOnCash && rows.some((row) => row.method === 'CASH')) {
    await context.devices.cashDrawer.open();
  }
}

function fiscalNotice(sale: Sale): string {
  const fiscal = sale.fiscalRequest;
  if (fiscal?.status === 'AUTHORIZED') return ' NFC-e autorizada.';
  if (fiscal?.requested === true) {
    return ` Venda concluída; NFC-e ${fiscal.status === 'ERROR' ? 'com pendência fiscal' : 'em processamento'}.`;
  }
  return '';
}

async function finalizeOnline(
  context: FinaliseContext,
  sale: Sale,
  rows: PaymentRow[],
  issueFiscal: boolean,
  mark: FinaliseMark,
): Promise<void> {
  const answer = await context.run(() => context.api.finalizeSale(sale.id, rows.map(paymentInput), issueFiscal));
  if (!answer) return;
  if (answer.status !== 'FINALIZED') {
    context.showError('O servidor não confirmou a conclusão. Consulte a venda antes de tentar novamente.');
    return;
  }
  mark.finalizedSale = answer;
  const { tef } = context.devices;
  if (isPayerTef(tef) && rows.some((row) => row.method === 'CARD_TEF')) {
    const completed = await context.run(async () => {
      await tef.completeSale(sale.id);
      return true;
    });
    if (!completed) context.showError('Venda gravada; pagamento Payer precisa de conciliação local. Não repita a cobrança.');
  }
  context.setCurrentSale(answer);
  context.closeDialog();
  context.showNotice(`Venda ${answer.number} finalizada. Troco ${formatMoney(answer.changeAmount)}.${fiscalNotice(answer)}`);

  const printReceipt = issueFiscal
    ? context.configuration.autoPrintFiscal && answer.fiscalRequest?.status === 'AUTHORIZED'
    : context.configuration.autoPrintNonFiscal;
  if (printReceipt) {
    const receipt = await context.run(() => context.api.saleReceipt(answer.id));
    if (receipt) await printWithCopies(context, receipt);
  }
  const payments = Array.isArray(answer.payments) ? answer.payments : [];
  if (hasSignedAccountPayment(payments)) await printSignedAccountReceipt(context, answer, true);
  if (context.configuration.openDrawerOnCash && payments.some((payment) => payment.method === 'CASH')) {
    await context.devices.cashDrawer.open();
  }
  await context.reload();
}

export interface ConfirmGuard {
  /** Holder read before the first wait, so a second press in the same moment is dropped. */
  finalizing: boolean;
}

export interface ConfirmScreen {
  setOverlay: (shown: boolean) => void;
  /** The finished sale goes to the top of the history and a new sale starts. */
  onFinished: (sale: Sale) => void;
}

/** The confirm button: one finalisation at a time, and the words of whatever stopped it. */
export async function confirmPayment(
  context: FinaliseContext,
  input: FinaliseInput,
  guard: ConfirmGuard,
  screen: ConfirmScreen,
): Promise<void> {
  if (guard.finalizing) return;
  guard.finalizing = true;
  const mark: FinaliseMark = {};
  screen.setOverlay(true);
  context.showError('');
  try {
    await finalizeCurrentSale(context, input, mark);
  } catch (failure) {
    const message = failureText(failure, 'Verifique os dispositivos');
    context.showError(mark.finalizedSale ? `Venda ${mark.finalizedSale.number} concluída. Não repita a cobrança. ${message}` : message);
  } finally {
    if (mark.finalizedSale) screen.onFinished(mark.finalizedSale);
    guard.finalizing = false;
    screen.setOverlay(false);
  }
}
