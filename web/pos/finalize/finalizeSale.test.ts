// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The confirmation against the fake ERP over real HTTP, with simulated
// devices, a counting card terminal and the browser store as outbox.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localStore } from '../../native/localStore';
import { TERMINAL_ID } from '../../test/fake-erp/seed.mjs';
import { newPaymentRow, type PaymentRow } from '../payment/paymentRow';
import { CASH_SHORT_TEXT } from '../payment/paymentRules';
import { applyChange, perform } from '../workspace/counterContext';
import { addsHeldBack, keysHeldBack } from '../workspace/heldBack';
import { closePaymentDialog, showPaymentDialog } from '../workspace/counterChanges';
import type { CounterFixtureOptions } from '../workspace/testing/counterFixture';
import type { PaymentState } from '../workspace/counterState';
import { offlineSnapshot, paymentFixture, saleOnFakeErp, type SaleOnErp } from './testing/finalizeFixture';
import { confirmPayment } from './finalizeSale';
import { printSignedAccountReceipt } from './printing';
import { scanCode, scanHeldBackMessage } from '../sale/saleFlows';
import { NO_CASH_SESSION_TEXT, openPaymentDialog } from './openPayment';

let erp: SaleOnErp;
beforeEach(async () => {
  erp = await saleOnFakeErp();
});
afterEach(async () => {
  await erp.erp.close();
  window.localStorage.clear();
});

const finalizeCalls = () => erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/finalize`);

function mixedRows(): PaymentRow[] {
  return [
    { ...newPaymentRow('row-cash', 'CASH', '20.00'), tenderedAmount: '50' },
    newPaymentRow('row-card', 'CARD_TEF', '17.80'),
  ];
}

/** The counter with the sale on the screen; confirm opens the dialog with the rows and presses "Confirmar". */
function setup(options: CounterFixtureOptions = {}) {
  const built = paymentFixture(erp, options);
  const { context, counter } = built;
  const confirm = async (rows: PaymentRow[], issueFiscal = false) => {
    const sale = counter.get().sale;
    applyChange(context, showPaymentDialog({ rows, saleId: sale?.id ?? '', payerLocked: false, issueFiscal }));
    await perform(context, confirmPayment);
  };
  const state = () => counter.get();
  /** The finished sale went to the top of the history and a new sale started. */
  const finished = () => (state().sale === undefined ? state().salesHistory.slice(0, 1).map((sale) => sale.number) : []);
  return { ...built, confirm, state, finished };
}

describe('confirmation online', () => {
  it('charges the card once, finalizes with one payment per row, prints, opens the drawer and reloads', async () => {
    const { confirm, authorize, notices, state, printer, drawer, reloads, finished } = setup();
    await confirm(mixedRows());
    expect(authorize).toHaveBeenCalledTimes(1);
    expect(authorize).toHaveBeenCalledWith({ amount: 17.8, paymentMethod: 'CARD', idempotencyKey: 'row-card', saleId: erp.sale.id, cardType: 'DEBIT' });
    const [call] = finalizeCalls();
    expect(call.json).toMatchObject({
      payments: [
        { method: 'CASH', amount: 20, tenderedAmount: 50, idempotencyKey: 'row-cash' },
        {
          method: 'CARD_TEF',
          amount: 17.8,
          reference: 'SIM-row-card',
          metadata: { numero_autorizacao: '00012345', modalidade: 'CREDIT', source: 'TEF' },
          idempotencyKey: 'row-card',
        },
      ],
      issueFiscal: false,
    });
    expect(notices).toEqual(['Venda 1001 finalizada. Troco R$\u00a030,00.']);
    expect(printer.lastDocument?.title).toBe('Venda 1001');
    expect(drawer.openCount).toBe(1);
    expect(reloads()).toBe(1);
    expect(finished()).toEqual(['1001']);
    expect(state()).toMatchObject({ errorText: '', paymentDialogOpen: false, finalizing: false, payment: { rows: [] } });
  });

  it('keeps authorised rows across closing and reopening the dialog, so the card is charged once', async () => {
    const { context, confirm, authorize, state } = setup();
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, { status: 503, body: { message: 'ERP fora do ar' } });
    await perform(context, openPaymentDialog);
    const first = state().payment;
    expect(first.rows).toHaveLength(1);
    const rows = [{ ...first.rows[0], amount: '20.00' }, newPaymentRow('row-card', 'CARD_TEF', '17.80')];
    await confirm(rows);
    expect(state().errorText).toBe('ERP fora do ar');
    const kept = state().payment.rows;
    expect(kept[1].reference).toBe('SIM-row-card');

    // "×" closes the dialog; F10 opens it again for the same sale.
    applyChange(context, closePaymentDialog());
    await perform(context, openPaymentDialog);
    expect(state()).toMatchObject({ paymentDialogOpen: true, payment: { rows: kept } });
    await confirm(state().payment.rows);
    expect(authorize).toHaveBeenCalledTimes(1);
    const calls = finalizeCalls();
    expect(calls).toHaveLength(2);
    const keys = calls.map((call) => (call.json as { payments: { idempotencyKey: string }[] }).payments.map((p) => p.idempotencyKey));
    expect(keys[1]).toEqual(keys[0]);
    expect((calls[1].json as { idempotencyKey: string }).idempotencyKey).not.toBe((calls[0].json as { idempotencyKey: string }).idempotencyKey);
  });

  it('builds new rows for another sale or when no row was authorised', async () => {
    const { context, counter, state } = setup();
    const kept: PaymentState = { rows: [{ ...newPaymentRow('r', 'CARD_TEF', '37.80'), reference: 'T' }], saleId: 'other-sale', payerLocked: false, issueFiscal: true };
    counter.apply({ payment: kept });
    await perform(context, openPaymentDialog);
    expect(state().payment).toMatchObject({ rows: [{ method: 'CASH', amount: '37.80', tenderedAmount: '', reference: '' }], saleId: erp.sale.id, issueFiscal: false });
  });

  it.each([
    ['without a cash session (F10 on a resumed sale)', 'noCash', NO_CASH_SESSION_TEXT],
    ['without items', 'noItems', 'Inclua itens antes de finalizar'],
    ['a suspended sale', 'suspended', 'Esta venda não está aberta para pagamento.'],
  ])('the payment dialog refuses %s', async (_name, kind, message) => {
    const sale = kind === 'noItems' ? { ...erp.sale, items: [] } : kind === 'suspended' ? { ...erp.sale, status: 'SUSPENDED' } : erp.sale;
    const { context, state } = setup({ sale, cashSession: kind === 'noCash' ? undefined : erp.cashSession });
    await perform(context, openPaymentDialog);
    expect(state()).toMatchObject({ paymentDialogOpen: false, errorText: message });
  });

  it('refuses cash handed short of its amount before anything is charged or sent', async () => {
    const { confirm, authorize, state } = setup();
    await confirm([{ ...newPaymentRow('c', 'CASH', '20.00'), tenderedAmount: '10' }, newPaymentRow('t', 'CARD_TEF', '17.80')]);
    expect(state().errorText).toBe(CASH_SHORT_TEXT);
    expect(authorize).not.toHaveBeenCalled();
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('refuses rows that are not whole cents', async () => {
    const { confirm, state } = setup();
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.795'), newPaymentRow('b', 'PIX_MANUAL', '0.005')]);
    expect(state().errorText).toBe('Confira os valores: use no máximo duas casas decimais em cada pagamento.');
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('holds adds and keys back from the press until the run has ended', async () => {
    const { context, confirm } = setup();
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, { heldUntil: held, passThrough: true });
    const heldBack = () => [addsHeldBack(context), keysHeldBack(context)];
    const run = confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    // The rows stay while the dialog is closed, so only the run itself holds input back.
    applyChange(context, closePaymentDialog());
    expect(heldBack()).toEqual([true, true]);
    await vi.waitFor(() => expect(finalizeCalls()).toHaveLength(1));
    expect(heldBack()).toEqual([true, true]);
    release();
    await run;
    expect(heldBack()).toEqual([false, false]);
  });

  it('keeps the words of a code scanned while it runs through its later steps', async () => {
    const { context, confirm, state, finished } = setup();
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, { heldUntil: held, passThrough: true });
    const run = confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    await vi.waitFor(() => expect(finalizeCalls()).toHaveLength(1));
    await scanCode(context, '789');
    expect(state().errorText).toBe(scanHeldBackMessage('789'));
    // The lists load again after the sale is recorded: that step leaves the bar as it is.
    release();
    await run;
    expect(finished()).toEqual(['1001']);
    expect(state().errorText).toBe(scanHeldBackMessage('789'));
  });

  it('two presses in the same moment send one finalize call', async () => {
    const { confirm } = setup();
    await Promise.all([confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]), confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')])]);
    expect(finalizeCalls()).toHaveLength(1);
  });

  // An empty body after a card was charged is no more a finished sale than a
  // DRAFT answer: the operator is told, and a new press charges no card again.
  it.each([
    ['a DRAFT sale', () => ({ body: { ...erp.sale, status: 'DRAFT' } })],
    ['an empty body', () => ({ text: '' })],
    ['a JSON null', () => ({ text: 'null' })],
  ])('an answer with %s keeps the sale, the dialog and the card data', async (_name, answer) => {
    const { confirm, state, finished, notices, authorize } = setup();
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, answer());
    await confirm(mixedRows());
    expect(state()).toMatchObject({
      errorText: 'O servidor não confirmou a conclusão. Consulte a venda antes de tentar novamente.',
      paymentDialogOpen: true,
      sale: { id: erp.sale.id },
    });
    expect(state().payment.rows[1]).toMatchObject({ id: 'row-card', reference: 'SIM-row-card' });
    expect(notices).toEqual([]);
    expect(finished()).toEqual([]);

    await confirm(state().payment.rows);
    expect(authorize).toHaveBeenCalledTimes(1);
    const keys = finalizeCalls().map((call) => (call.json as { payments: { idempotencyKey: string }[] }).payments.map((p) => p.idempotencyKey));
    expect(keys).toEqual([['row-cash', 'row-card'], ['row-cash', 'row-card']]);
    expect(finished()).toEqual(['1001']);
  });

  it('prints the copies one after the other and stops at the first failure', async () => {
    const { confirm, state, printer } = setup({ configuration: { printCopies: 2 } });
    const print = vi.spyOn(printer, 'print').mockRejectedValueOnce(new Error('Impressora sem papel'));
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    expect(print).toHaveBeenCalledTimes(1);
    expect(state().errorText).toBe('A venda foi concluída, mas a impressão falhou: Impressora sem papel');
  });

  it('a drawer that fails after the sale is recorded tells the operator not to charge again', async () => {
    const { confirm, drawer, state, reloads, finished, notices } = setup();
    vi.spyOn(drawer, 'open').mockRejectedValueOnce(new Error('Gaveta travada'));
    await confirm([newPaymentRow('a', 'CASH', '37.80')]);
    expect(state().errorText).toBe('Venda 1001 concluída. Não repita a cobrança. Gaveta travada');
    expect(notices).toEqual(['Venda 1001 finalizada. Troco R$\u00a00,00.']);
    expect(reloads()).toBe(0);
    expect(finished()).toEqual(['1001']);
  });

  it('a reload that fails after a failed print shows the reload\'s words, the last failure', async () => {
    const { confirm, state, printer, finished } = setup();
    vi.spyOn(printer, 'print').mockRejectedValueOnce(new Error('Impressora sem papel'));
    erp.erp.script('GET', `/pos/context/${TERMINAL_ID}`, { status: 503, body: { message: 'Contexto indisponível' } });
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    expect(state().errorText).toBe('Contexto indisponível');
    expect(finished()).toEqual(['1001']);
  });
});

describe('after the ERP recorded the sale', () => {
  const finalizedAnswer = (fiscalRequest: object | undefined, payments: object[] = [{ method: 'PIX_MANUAL', amount: '37.80' }]) => ({
    body: { ...erp.sale, status: 'FINALIZED', changeAmount: '0.00', payments, ...(fiscalRequest ? { fiscalRequest } : {}) },
  });

  it.each([
    ['authorised', { requested: true, status: 'AUTHORIZED' }, true, ' NFC-e autorizada.', true],
    ['with a fiscal error, nothing printed even with the non-fiscal option on', { requested: true, status: 'ERROR' }, true, ' Venda concluída; NFC-e com pendência fiscal.', false],
    ['still in progress', { requested: true, status: 'PENDING' }, true, ' Venda concluída; NFC-e em processamento.', false],
    ['not requested', undefined, false, '', true],
  ])('the NFC-e %s', async (_name, fiscalRequest, issueFiscal, suffix, printed) => {
    const { confirm, notices, printer } = setup({ configuration: { autoPrintFiscal: true, autoPrintNonFiscal: true } });
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, finalizedAnswer(fiscalRequest));
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')], issueFiscal);
    expect(notices).toEqual([`Venda 1001 finalizada. Troco R$\u00a00,00.${suffix}`]);
    expect(printer.lastDocument !== undefined).toBe(printed);
  });

  it('prints the receipt twice and the signed-account receipt once', async () => {
    const customer = { id: 'c', name: 'Carla', user: { status: 'ACTIVE' }, creditLimits: [{ companyId: 'company-1', active: true, availableAmount: '100' }] };
    const { confirm, printer } = setup({ sale: { ...erp.sale, customer }, configuration: { printCopies: 2 } });
    const print = vi.spyOn(printer, 'print');
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, finalizedAnswer(undefined, [{ method: 'SIGNED_ACCOUNT', amount: '37.80' }]));
    await confirm([newPaymentRow('s', 'SIGNED_ACCOUNT', '37.80')]);
    expect(print.mock.calls.map(([document]) => document.title)).toEqual(['Venda 1001', 'Venda 1001', 'Conta assinada · Venda 1001']);
  });

  it('a signed-account receipt that fails after the sale says where to reprint it', async () => {
    const { context, printer } = setup();
    vi.spyOn(printer, 'print').mockRejectedValue(new Error(''));
    expect(await printSignedAccountReceipt(context, erp.sale, true)).toEqual({
      error:
        'Venda 1001 concluída. O comprovante de conta assinada não foi impresso: verifique a impressora. Reimprima em Histórico › Comprovante de conta assinada.',
    });
  });
});

describe('confirmation offline', () => {
  it('checks the policy before a card is charged', async () => {
    const { confirm, authorize, state } = setup({ online: false, snapshot: offlineSnapshot() });
    await confirm(mixedRows());
    expect(state().errorText).toBe('Forma de pagamento Cartão via TEF não autorizada offline.');
    expect(authorize).not.toHaveBeenCalled();
  });

  it('an expired catalogue refuses before a card is charged', async () => {
    const old = new Date(Date.now() - 25 * 3_600_000).toISOString();
    const snapshot = { ...offlineSnapshot(old), policy: { ...offlineSnapshot().policy, allowedPaymentMethods: ['CASH', 'CARD_TEF'] } };
    const { confirm, authorize, state } = setup({ online: false, snapshot });
    await confirm(mixedRows());
    expect(state().errorText).toBe('O catálogo local expirou; reconecte antes de finalizar a venda.');
    expect(authorize).not.toHaveBeenCalled();
  });

  it('asks the policy again when the connection dropped during the authorisation', async () => {
    const built = setup({ snapshot: offlineSnapshot() });
    built.authorize.mockImplementationOnce(async (request) => {
      built.shell.apply({ online: false });
      return { transactionId: `T-${request.idempotencyKey}`, authorizationCode: '1' };
    });
    await built.confirm(mixedRows());
    expect(built.state().errorText).toBe('Forma de pagamento Cartão via TEF não autorizada offline.');
    expect(built.state().payment.rows[1].reference).toBe('T-row-card');
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('stores the completion, prints the provisional receipt and opens the drawer', async () => {
    const { confirm, notices, state, printer, drawer, finished } = setup({ online: false, snapshot: offlineSnapshot() });
    await confirm([{ ...newPaymentRow('c', 'CASH', '30.00'), tenderedAmount: '40' }, newPaymentRow('p', 'PIX_MANUAL', '7.80')], true);
    const [event] = await localStore.getDueSyncEvents();
    expect(event).toMatchObject({ aggregateType: 'Sale', aggregateId: erp.sale.id, eventType: 'SALE_COMPLETED', status: 'PENDING' });
    expect(event.payload).toMatchObject({
      saleId: erp.sale.id,
      cashSessionId: erp.cashSession.id,
      total: 37.8,
      payments: [
        { method: 'CASH', amount: 30, tenderedAmount: 40, idempotencyKey: 'c' },
        { method: 'PIX_MANUAL', amount: 7.8, idempotencyKey: 'p' },
      ],
      issueFiscal: true,
    });
    expect(notices).toEqual(['Venda 1001 concluída offline. A NFC-e será solicitada após a sincronização.']);
    expect(printer.lastDocument).toMatchObject({ title: 'COMPROVANTE NÃO FISCAL', cut: true });
    expect(printer.lastDocument?.lines.at(-1)).toEqual({ text: 'NFC-e PENDENTE DE SINCRONIZAÇÃO', align: 'CENTER' });
    expect(drawer.openCount).toBe(1);
    expect(finished()).toEqual(['1001']);
    expect(state().salesHistory[0]).toMatchObject({ status: 'FINALIZED', changeAmount: '10' });
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('a refused event leaves the sale and its rows open', async () => {
    const store = { ...localStore, enqueueSyncEvent: async () => Promise.reject(new Error('Evento inválido: companyId')) };
    const { confirm, state, finished } = setup({ online: false, snapshot: offlineSnapshot(), store });
    await confirm([newPaymentRow('p', 'PIX_MANUAL', '37.80')]);
    expect(state()).toMatchObject({ errorText: 'Evento inválido: companyId', paymentDialogOpen: true, payment: { rows: [{ id: 'p' }] } });
    expect(finished()).toEqual([]);
  });
});
