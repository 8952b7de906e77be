// Turning the sale on the screen into a finished one: the rows' checks, the
// Payer guard, the card authorisations, then the ERP's finalize call online or
// the outbox offline, and the receipts and the drawer afterwards. The run
// draws the cover and each charged row as it goes; what it ends with (the
// finished sale, the notice, the words of whatever stopped it) is the one
// change it hands back.

import { failureText } from '../../api/failureText';
import type { Sale } from '../../api/records';
import { isPayerTef, type TefAuthorization, type TefPort } from '../../devices';
import { centsOr } from '../../api/decimal';
import { centsToNumber, formatMoney } from '../../api/decimalText';
import { enqueueOfflineEvent, offlineEventContext } from '../outbox/offlineEvent';
import { finishedLocalSale, paymentInput, saleCompletedPayload } from '../outbox/payloads';
import type { PaymentRow } from '../payment/paymentRow';
import { checkPaymentAmounts, checkSignedAccount, hasSignedAccountPayment, withManualCardMetadata } from '../payment/paymentRules';
import { applyChange, currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import {
  changePayment,
  closeErrorBar,
  closePaymentDialog,
  finishedSaleOnTop,
  freshSale,
  showFinalizingCover,
} from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';
import { loadCounter } from '../workspace/loadPosContext';
import { checkOfflineCompletion } from './offlinePolicy';
import { checkPayerGuard } from './payerGuard';
import { loadPayerAttempt } from './payerAttempt';
import { printSignedAccountReceipt, printWithCopies, provisionalReceipt } from './printing';

/**
 * Set once the sale is recorded, with what recording it shows: from then on
 * it counts as done, whatever fails later, and a failure after it still shows
 * the recorded sale's notice.
 */
interface FinalizeMark {
  recorded?: { sale: Sale; change: CounterChange };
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

/** Why the rows cannot be charged or recorded as they stand, read before any card is charged; null when they can. */
async function refusalBeforeCharge(context: CounterContext, sale: Sale, rows: PaymentRow[], payer: boolean): Promise<string | null> {
  const amounts = checkPaymentAmounts(sale.total, rows);
  if (amounts) return amounts;
  const attempt = await loadPayerAttempt(context);
  const guard = checkPayerGuard(attempt, sale.id, rows);
  if (guard) throw new Error(guard);
  if (attempt && attempt.saleId === sale.id && !payer) {
    return 'Consulte esta tentativa na configuração Payer de origem antes de concluir a mesma venda.';
  }
  const cardRows = rows.filter((row) => row.method === 'CARD_TEF');
  if (payer && cardRows.length > 0) {
    if (!currentSaleOnline(context)) return 'Reconecte ao TORVIN antes de cobrar pela Payer.';
    if (cardRows.length > 1) return 'Use apenas um pagamento Payer por venda nesta versão.';
  }
  const signed = checkSignedAccount(sale, rows, context.companyId);
  if (signed) return signed;
  // Offline, the policy is asked before a card is charged: a sale it refuses
  // must not leave an authorised card behind.
  if (!currentSaleOnline(context)) return checkOfflineCompletion(context.shell.get().snapshot, sale.total, rows, context.now());
  return null;
}

/**
 * The steps of a confirmation. Answers what it ended with: the words of what
 * stopped it, or the finished sale; rejects with the failure that
 * confirmPayment shows.
 */
async function finalizeCurrentSale(context: CounterContext, mark: FinalizeMark): Promise<CounterChange> {
  const { sale, payment } = context.counter.get();
  const { devices } = context.shell.get();
  if (!sale) return {};
  const manual = withManualCardMetadata(payment.rows);
  if (typeof manual === 'string') throw new Error(manual);
  let working = manual;
  const { tef } = devices;
  const payer = isPayerTef(tef);
  const refusal = await refusalBeforeCharge(context, sale, working, payer);
  if (refusal) return { error: refusal };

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
    // The rows authorised before this one keep their references.
    if (!authorization.ok) return { error: authorization.error };
    const authorized = authorization.value;
    working = working.map((candidate, position) =>
      position === index
        ? { ...candidate, reference: authorized.transactionId, metadata: tefMetadata(candidate, authorized, payer) }
        : candidate,
    );
    drawRows(context, working);
  }
  drawRows(context, working);

  const run: Finalization = { sale, rows: working, issueFiscal: payment.issueFiscal, tef, mark };
  return currentSaleOnline(context) ? finalizeOnline(context, run) : finalizeOffline(context, run);
}

/** Marks the sale recorded and answers what recording it shows. */
function record(mark: FinalizeMark, sale: Sale, notice: string): CounterChange {
  const change: CounterChange = { sale, ...closePaymentDialog(), notice };
  mark.recorded = { sale, change };
  return change;
}

/** The drawer opened after a sale paid partly in cash, when configured. */
async function openDrawerForCash(context: CounterContext, methods: readonly unknown[]): Promise<void> {
  const { configuration, devices } = context.shell.get();
  if (configuration.openDrawerOnCash && methods.includes('CASH')) await devices.cashDrawer.open();
}

async function finalizeOffline(context: CounterContext, { sale, rows, issueFiscal, mark }: Finalization): Promise<CounterChange> {
  // Asked again: the connection may have dropped while a card was authorised.
  const { snapshot } = context.shell.get();
  const { cashSession, posContext } = context.counter.get();
  const refusal = checkOfflineCompletion(snapshot, sale.total, rows, context.now());
  if (refusal || !snapshot) return { error: refusal ?? 'Vendas offline estão desabilitadas para esta unidade.' };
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
      offlineEventContext(context, snapshot),
      { aggregateType: 'Sale', aggregateId: sale.id, eventType: 'SALE_COMPLETED', payload, aggregate: finished },
    ),
  );
  if (!stored.ok) return { error: stored.error };
  let outcome = record(
    mark,
    finished,
    issueFiscal
      ? `Venda ${finished.number} concluída offline. A NFC-e será solicitada após a sincronização.`
      : `Venda ${finished.number} concluída offline e pendente de sincronização.`,
  );
  if (context.shell.get().configuration.autoPrintNonFiscal) {
    outcome = { ...outcome, ...(await printWithCopies(context, provisionalReceipt(finished, issueFiscal))) };
  }
  await openDrawerForCash(context, rows.map((row) => row.method));
  return outcome;
}

function fiscalNotice(sale: Sale): string {
  const fiscal = sale.fiscalRequest;
  if (fiscal?.status === 'AUTHORIZED') return ' NFC-e autorizada.';
  if (fiscal?.requested === true) {
    return ` Venda concluída; NFC-e ${fiscal.status === 'ERROR' ? 'com pendência fiscal' : 'em processamento'}.`;
  }
  return '';
}

async function finalizeOnline(context: CounterContext, { sale, rows, issueFiscal, tef, mark }: Finalization): Promise<CounterChange> {
  const finalized = await context.run(() => context.api.finalizeSale(sale.id, rows.map(paymentInput), issueFiscal));
  if (!finalized.ok) return { error: finalized.error };
  const answer = finalized.value;
  // An empty answer confirms nothing: the card may be charged, so the
  // operator is told to look before pressing again.
  if (answer === null || answer.status !== 'FINALIZED') {
    return { error: 'O servidor não confirmou a conclusão. Consulte a venda antes de tentar novamente.' };
  }
  let outcome = record(mark, answer, `Venda ${answer.number} finalizada. Troco ${formatMoney(answer.changeAmount)}.${fiscalNotice(answer)}`);
  // From here each step that fails puts its words in the outcome in place of
  // an earlier step's, and the steps go on.
  if (isPayerTef(tef) && rows.some((row) => row.method === 'CARD_TEF')) {
    const completed = await context.run(() => tef.completeSale(sale.id));
    if (!completed.ok) outcome = { ...outcome, error: 'Venda gravada; pagamento Payer precisa de conciliação local. Não repita a cobrança.' };
  }

  const printing = context.shell.get().configuration;
  const printReceipt = issueFiscal
    ? printing.autoPrintFiscal && answer.fiscalRequest?.status === 'AUTHORIZED'
    : printing.autoPrintNonFiscal;
  if (printReceipt) {
    const receipt = await context.run(() => context.api.saleReceipt(answer.id));
    if (!receipt.ok) outcome = { ...outcome, error: receipt.error };
    else if (receipt.value) outcome = { ...outcome, ...(await printWithCopies(context, receipt.value)) };
  }
  const payments = Array.isArray(answer.payments) ? answer.payments : [];
  if (hasSignedAccountPayment(payments)) outcome = { ...outcome, ...(await printSignedAccountReceipt(context, answer, true)) };
  await openDrawerForCash(context, payments.map((payment) => payment.method));
  return { ...outcome, ...(await loadCounter(context)) };
}

/**
 * "Confirmar": one finalization at a time (the holder is read before the
 * first wait, so a second press in the same moment is dropped), the cover
 * over the window while it runs, and the words of whatever stopped it. The
 * finished sale goes to the top of the history and a new sale starts.
 */
export async function confirmPayment(context: CounterContext): Promise<CounterChange> {
  const { holders } = context;
  if (holders.finalizing) return {};
  holders.finalizing = true;
  const mark: FinalizeMark = {};
  applyChange(context, { ...showFinalizingCover(true), ...closeErrorBar() });
  let outcome: CounterChange;
  try {
    outcome = await finalizeCurrentSale(context, mark);
  } catch (failure) {
    const message = failureText(failure, 'Verifique os dispositivos');
    const { recorded } = mark;
    outcome = recorded
      ? { ...recorded.change, error: `Venda ${recorded.sale.number} concluída. Não repita a cobrança. ${message}` }
      : { error: message };
  }
  holders.finalizing = false;
  const finished = mark.recorded?.sale;
  if (finished === undefined) return { ...outcome, ...showFinalizingCover(false) };
  context.focusSearch();
  const { salesHistory } = { ...context.counter.get(), ...outcome };
  return { ...outcome, ...finishedSaleOnTop({ salesHistory }, finished), ...freshSale(), ...showFinalizingCover(false) };
}
