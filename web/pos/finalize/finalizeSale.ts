// Turning the sale on the screen into a finished one: the rows' checks, the
// Payer guard, the card authorisations, then the ERP's finalize call online or
// the outbox offline, and the receipts and the drawer afterwards.

import { failureText } from '../../api/failureText';
import type { Sale } from '../../api/records';
import { isPayerTef, type TefAuthorization, type TefPort } from '../../devices';
import { centsOr } from '../../api/decimal';
import { centsToNumber, formatMoney } from '../../api/decimalText';
import { enqueueOfflineEvent } from '../outbox/offlineEvent';
import { finishedLocalSale, paymentInput, saleCompletedPayload } from '../outbox/payloads';
import type { PaymentRow } from '../payment/paymentRow';
import { checkPaymentAmounts, checkSignedAccount, hasSignedAccountPayment, withManualCardMetadata } from '../payment/paymentRules';
import { applyChange, currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import { changePayment, closePaymentDialog, finishedSaleOnTop, showFinalizingCover } from '../workspace/counterChanges';
import { reloadCounter } from '../workspace/loadPosContext';
import { startNewSale } from '../workspace/newSale';
import { checkOfflineCompletion } from './offlinePolicy';
import { checkPayerGuard } from './payerGuard';
import { loadPayerAttempt } from './payerAttempt';
import { printSignedAccountReceipt, printWithCopies, provisionalReceipt } from './printing';

/** Set once the sale is recorded: from then on it counts as done, whatever fails later. */
interface FinalizeMark {
  finalizedSale?: Sale;
}

/**
 * What one finalization works on, taken when "Confirmar" is pressed. The
 * card terminal stays the one of the press for the whole run: a charge is
 * completed on the terminal that took it. The connection, the snapshot, the
 * cash session and the printer are read from the store where they are used.
 */
interface Finalization {
  sale: Sale;
  rows: PaymentRow[];
  issueFiscal: boolean;
  tef: TefPort;
  mark: FinalizeMark;
}

/** Each authorised row is drawn as it is charged, so its reference shows while the run goes on. */
function drawRows(context: CounterContext, rows: PaymentRow[]): void {
  applyChange(context, changePayment(context.counter.get(), { rows }));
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
async function finalizeCurrentSale(context: CounterContext, mark: FinalizeMark): Promise<void> {
  const { sale, payment, devices } = context.counter.get();
  if (!sale) return;
  const manual = withManualCardMetadata(payment.rows);
  if (typeof manual === 'string') throw new Error(manual);
  let working = manual;
  const amounts = checkPaymentAmounts(sale.total, working);
  if (amounts) {
    context.showError(amounts);
    return;
  }
  const { tef } = devices;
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
    if (!currentSaleOnline(context)) {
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
  if (!currentSaleOnline(context)) {
    const refusal = checkOfflineCompletion(context.counter.get().snapshot, sale.total, working, context.now());
    if (refusal) {
      context.showError(refusal);
      return;
    }
  }

  for (let index = 0; index < working.length; index += 1) {
    const row = working[index];
    if (row.method !== 'CARD_TEF' || row.reference !== '') continue;
    if (payer) applyChange(context, changePayment(context.counter.get(), { payerLocked: true }));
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
    drawRows(context, working);
  }
  drawRows(context, working);

  const run: Finalization = { sale, rows: working, issueFiscal: payment.issueFiscal, tef, mark };
  if (!currentSaleOnline(context)) await finalizeOffline(context, run);
  else await finalizeOnline(context, run);
}

async function finalizeOffline(context: CounterContext, { sale, rows, issueFiscal, mark }: Finalization): Promise<void> {
  // Asked again: the connection may have dropped while a card was authorised.
  const { snapshot, cashSession, posContext } = context.counter.get();
  const refusal = checkOfflineCompletion(snapshot, sale.total, rows, context.now());
  if (refusal || !snapshot) {
    context.showError(refusal ?? 'Vendas offline estão desabilitadas para esta unidade.');
    return;
  }
  const finished = finishedLocalSale(sale, rows, context.now().toISOString());
  const payload = saleCompletedPayload({
    sale,
    rows,
    cashSession: cashSession ?? null,
    posContext,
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
  applyChange(context, {
    sale: finished,
    ...closePaymentDialog(),
    notice: issueFiscal
      ? `Venda ${finished.number} concluída offline. A NFC-e será solicitada após a sincronização.`
      : `Venda ${finished.number} concluída offline e pendente de sincronização.`,
  });
  if (context.counter.get().configuration.autoPrintNonFiscal) await printWithCopies(context, provisionalReceipt(finished, issueFiscal));
  const { configuration, devices } = context.counter.get();
  if (configuration.openDrawerOnCash && rows.some((row) => row.method === 'CASH')) {
    await devices.cashDrawer.open();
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

async function finalizeOnline(context: CounterContext, { sale, rows, issueFiscal, tef, mark }: Finalization): Promise<void> {
  const answer = await context.run(() => context.api.finalizeSale(sale.id, rows.map(paymentInput), issueFiscal));
  if (answer === undefined) return;
  // An empty answer confirms nothing: the card may be charged, so the
  // operator is told to look before pressing again.
  if (answer === null || answer.status !== 'FINALIZED') {
    context.showError('O servidor não confirmou a conclusão. Consulte a venda antes de tentar novamente.');
    return;
  }
  mark.finalizedSale = answer;
  if (isPayerTef(tef) && rows.some((row) => row.method === 'CARD_TEF')) {
    const completed = await context.run(async () => {
      await tef.completeSale(sale.id);
      return true;
    });
    if (!completed) context.showError('Venda gravada; pagamento Payer precisa de conciliação local. Não repita a cobrança.');
  }
  applyChange(context, {
    sale: answer,
    ...closePaymentDialog(),
    notice: `Venda ${answer.number} finalizada. Troco ${formatMoney(answer.changeAmount)}.${fiscalNotice(answer)}`,
  });

  const printing = context.counter.get().configuration;
  const printReceipt = issueFiscal
    ? printing.autoPrintFiscal && answer.fiscalRequest?.status === 'AUTHORIZED'
    : printing.autoPrintNonFiscal;
  if (printReceipt) {
    const receipt = await context.run(() => context.api.saleReceipt(answer.id));
    if (receipt) await printWithCopies(context, receipt);
  }
  const payments = Array.isArray(answer.payments) ? answer.payments : [];
  if (hasSignedAccountPayment(payments)) await printSignedAccountReceipt(context, answer, true);
  const { configuration, devices } = context.counter.get();
  if (configuration.openDrawerOnCash && payments.some((payment) => payment.method === 'CASH')) {
    await devices.cashDrawer.open();
  }
  await reloadCounter(context);
}

/**
 * "Confirmar": one finalization at a time (the holder is read before the
 * first wait, so a second press in the same moment is dropped), the cover
 * over the window while it runs, and the words of whatever stopped it. The
 * finished sale goes to the top of the history and a new sale starts.
 */
export async function confirmPayment(context: CounterContext): Promise<void> {
  const { holders } = context;
  if (holders.finalizing) return;
  holders.finalizing = true;
  const mark: FinalizeMark = {};
  applyChange(context, showFinalizingCover(true));
  context.showError('');
  try {
    await finalizeCurrentSale(context, mark);
  } catch (failure) {
    const message = failureText(failure, 'Verifique os dispositivos');
    context.showError(mark.finalizedSale ? `Venda ${mark.finalizedSale.number} concluída. Não repita a cobrança. ${message}` : message);
  } finally {
    if (mark.finalizedSale) {
      applyChange(context, finishedSaleOnTop(context.counter.get(), mark.finalizedSale));
      startNewSale(context);
    }
    holders.finalizing = false;
    applyChange(context, showFinalizingCover(false));
  }
}
