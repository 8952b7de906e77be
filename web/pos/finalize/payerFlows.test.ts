// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The Payer side of the payment: the guard, a resumed attempt, the charge of
// a protected row and the consultation, with the adapter over a ledger kept in
// memory and the fake ERP over HTTP.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PayerTef, type PayerAttempt, type PayerPorts } from '../../devices';
import { newPaymentRow } from '../payment/paymentRow';
import { applyChange, perform } from '../workspace/counterContext';
import { changePayment, showPaymentDialog } from '../workspace/counterChanges';
import { paymentFixture, saleOnFakeErp, type SaleOnErp } from './testing/finalizeFixture';
import { confirmPayment } from './finalizeSale';
import { openPaymentDialog } from './openPayment';
import { consultPayer, PAYER_READ_FAILED_TEXT, readPendingPayerAttempt } from './payerAttempt';
import { checkPayerGuard } from './payerGuard';

const attempt = (over: Partial<PayerAttempt> = {}): PayerAttempt => ({
  id: 'attempt-1',
  saleId: 'sale-e2e-1',
  scope: 'company-1:unit-1:terminal-1',
  endpoint: 'http://127.0.0.1:6060',
  amount: 20,
  paymentType: 'CREDIT',
  status: 'APPROVED',
  authorization: { transactionId: 'PAYER-1', authorizationCode: 'A1', acquirerDocument: '01027058000191', cardBrand: 'VISA' },
  ...over,
});

function ledgerPorts(stored: PayerAttempt | null) {
  let unsettled = stored;
  const ports: PayerPorts = {
    request: vi.fn(async () => null),
    unsettled: async () => unsettled,
    claim: async (next) => {
      unsettled = next;
      return true;
    },
    finish: async (next) => {
      unsettled = next;
    },
    complete: vi.fn(async () => {
      unsettled = null;
    }),
    now: () => 0,
    wait: async () => undefined,
  };
  return ports;
}

let erp: SaleOnErp;
beforeEach(async () => {
  erp = await saleOnFakeErp();
});
afterEach(async () => {
  await erp.erp.close();
});

describe('checkPayerGuard', () => {
  const card = (over = {}) => ({ ...newPaymentRow('attempt-1', 'CARD_TEF', '20.00'), cardType: 'CREDIT' as const, ...over });
  it.each([
    ['no attempt', null, [card()], null],
    ["another sale's attempt without a card row", attempt({ saleId: 'x' }), [newPaymentRow('c', 'CASH', '1')], null],
    [
      "another sale's attempt with a card row",
      attempt({ saleId: 'x' }),
      [card({ id: 'new' })],
      'O Payer tem uma pendência de outra venda. Use um meio independente ou consulte a pendência; não repita a cobrança no Checkout.',
    ],
    ['the same row', attempt(), [card()], null],
    ['another amount', attempt(), [card({ amount: '20.01' })], 'Esta venda possui uma tentativa Payer protegida. Consulte o resultado antes de trocar o pagamento; outras vendas podem continuar por meios independentes.'],
    ['another card type', attempt(), [card({ cardType: 'DEBIT' })], 'Esta venda possui uma tentativa Payer protegida. Consulte o resultado antes de trocar o pagamento; outras vendas podem continuar por meios independentes.'],
    ['the card row removed', attempt(), [newPaymentRow('c', 'CASH', '20')], 'Esta venda possui uma tentativa Payer protegida. Consulte o resultado antes de trocar o pagamento; outras vendas podem continuar por meios independentes.'],
  ])('%s', (_name, pending, rows, message) => {
    expect(checkPayerGuard(pending, 'sale-e2e-1', rows)).toBe(message);
  });
});

describe('a Payer attempt of the sale', () => {
  it('rebuilds the locked card row with the rest in cash, and confirming answers the stored authorisation without a new order', async () => {
    const ports = ledgerPorts(attempt());
    const tef = new PayerTef({ scope: 'company-1:unit-1:terminal-1', ports });
    const { context, counter } = paymentFixture(erp, { devices: { tef } });
    applyChange(context, changePayment(counter.get(), { issueFiscal: true }));
    await perform(context, openPaymentDialog);
    expect(counter.get().paymentDialogOpen).toBe(true);
    expect(counter.get().payment).toMatchObject({
      payerLocked: true,
      issueFiscal: true,
      rows: [
        { id: 'attempt-1', method: 'CARD_TEF', amount: '20.00', tenderedAmount: '', reference: '', cardType: 'CREDIT' },
        { method: 'CASH', amount: '17.80' },
      ],
    });
    applyChange(context, changePayment(counter.get(), { issueFiscal: false }));
    await perform(context, confirmPayment);
    expect(ports.request).not.toHaveBeenCalled();
    expect(ports.complete).toHaveBeenCalledWith(erp.sale.id, 'company-1:unit-1:terminal-1');
    const [call] = erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/finalize`);
    expect((call.json as { payments: unknown[] }).payments[0]).toMatchObject({
      method: 'CARD_TEF',
      reference: 'PAYER-1',
      metadata: { numero_autorizacao: 'A1', cnpj_credenciadora: '01027058000191', bandeira_operadora: 'VISA', modalidade: 'CREDIT', source: 'TEF' },
      idempotencyKey: 'attempt-1',
    });
    expect(counter.get().errorText).toBe('');
  });

  it('a completion the ledger refuses after the sale is recorded still finishes the sale and says not to charge again', async () => {
    const ports = ledgerPorts(attempt());
    vi.mocked(ports.complete).mockRejectedValueOnce(new Error('Livro local indisponível'));
    const tef = new PayerTef({ scope: 'company-1:unit-1:terminal-1', ports });
    const { context, counter, notices } = paymentFixture(erp, { devices: { tef } });
    await perform(context, openPaymentDialog);
    await perform(context, confirmPayment);
    expect(counter.get()).toMatchObject({
      errorText: 'Venda gravada; pagamento Payer precisa de conciliação local. Não repita a cobrança.',
      sale: undefined,
      finalizing: false,
      salesHistory: [{ id: erp.sale.id, status: 'FINALIZED' }],
    });
    expect(notices).toEqual(['Venda 1001 finalizada. Troco R$\u00a00,00.']);
  });

  it('is refused when the configured card terminal is not the Payer adapter', async () => {
    const { context, counter } = paymentFixture(erp, { readUnsettledPayerAttempt: async () => attempt() });
    await perform(context, openPaymentDialog);
    expect(counter.get()).toMatchObject({ paymentDialogOpen: false, pendingPayerAttempt: { id: 'attempt-1' } });
    expect(counter.get().errorText).toBe(
      'Esta venda possui uma tentativa Payer. Volte à configuração Payer de origem para consultar o pagamento; outras vendas podem continuar.',
    );
  });

  it('a Payer charge offline is refused before anything is sent', async () => {
    const ports = ledgerPorts(null);
    const { context, counter } = paymentFixture(erp, { online: false, devices: { tef: new PayerTef({ scope: 's', ports }) } });
    applyChange(context, showPaymentDialog({ rows: [newPaymentRow('r', 'CARD_TEF', '37.80')], saleId: erp.sale.id, payerLocked: false, issueFiscal: false }));
    await perform(context, confirmPayment);
    expect(counter.get().errorText).toBe('Reconecte ao TORVIN antes de cobrar pela Payer.');
    expect(ports.request).not.toHaveBeenCalled();
  });
});

describe('consultPayer', () => {
  const rows = [{ ...newPaymentRow('attempt-1', 'CARD_TEF', '20.00'), cardType: 'CREDIT' as const }];

  it.each([
    ['none left', null, 'Nenhuma pendência Payer neste computador.', false],
    ['rejected for this sale', attempt({ status: 'REJECTED', authorization: null }), 'Payer confirmou que o pagamento foi recusado ou interrompido. O TEF está liberado; reabra o pagamento para escolher o meio desejado.', true],
    ['rejected for another sale', attempt({ saleId: 'other', status: 'ABORTED', authorization: null }), 'Payer confirmou que o pagamento foi recusado ou interrompido. O TEF está liberado; reabra o pagamento para escolher o meio desejado.', false],
    ['approved', attempt(), 'Pagamento aprovado na Payer. Não cobre novamente. Retome a venda original; se ela foi cancelada no TORVIN, confira o estorno no Checkout Payer com o responsável.', false],
  ])('%s: the message, and the rows of this sale dropped only when its attempt was refused', async (_name, result, message, release) => {
    const tef = new PayerTef({ scope: 'company-1:unit-1:terminal-1', ports: ledgerPorts(null) });
    vi.spyOn(tef, 'reconcilePending').mockResolvedValue(result);
    const { context, counter } = paymentFixture(erp, { devices: { tef } });
    applyChange(context, showPaymentDialog({ rows, saleId: erp.sale.id, payerLocked: true, issueFiscal: false }));
    await perform(context, consultPayer);
    expect(counter.get().payerRecoveryMessage).toBe(message);
    expect(counter.get()).toMatchObject(release ? { paymentDialogOpen: false, payment: { rows: [] } } : { paymentDialogOpen: true, payment: { rows } });
  });

  it('without the Payer adapter sends the operator back to its configuration', async () => {
    const { context, counter } = paymentFixture(erp);
    await perform(context, consultPayer);
    expect(counter.get().payerRecoveryMessage).toBe('Volte à configuração Payer de origem para consultar esta ordem. Não repita a cobrança.');
  });
});

describe('readPendingPayerAttempt', () => {
  it('puts the attempt left by an earlier run on the screen, or says it could not be read', async () => {
    const read = paymentFixture(erp, { readUnsettledPayerAttempt: async () => attempt() });
    readPendingPayerAttempt(read.context);
    await vi.waitFor(() => expect(read.counter.get().pendingPayerAttempt).toMatchObject({ id: 'attempt-1' }));
    const failed = paymentFixture(erp, { readUnsettledPayerAttempt: async () => Promise.reject(new Error('ledger')) });
    readPendingPayerAttempt(failed.context);
    await vi.waitFor(() => expect(failed.counter.get().payerRecoveryMessage).toBe(PAYER_READ_FAILED_TEXT));
  });

  it('drops an answer that comes after the card terminal changed', async () => {
    let answer: (value: PayerAttempt | null) => void = () => undefined;
    const reading = new Promise<PayerAttempt | null>((resolve) => (answer = resolve));
    const { context, counter } = paymentFixture(erp, { readUnsettledPayerAttempt: () => reading });
    const stop = readPendingPayerAttempt(context);
    stop();
    answer(attempt());
    await reading;
    await Promise.resolve();
    expect(counter.get().pendingPayerAttempt).toBeNull();
  });
});
