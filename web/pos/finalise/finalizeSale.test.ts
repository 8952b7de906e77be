// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The confirmation against the fake ERP over real HTTP, with simulated
// devices, a counting card terminal and the browser store as outbox.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localStore } from '../../native/localStore';
import { newPaymentRow, type PaymentRow } from '../payment/paymentRow';
import { CASH_SHORT_TEXT } from '../payment/paymentRules';
import { countingTef, offlineSnapshot, paymentContext, saleOnFakeErp, type SaleOnErp } from './finaliseFixture';
import { confirmPayment, finalizeCurrentSale } from './finalizeSale';
import { printSignedAccountReceipt } from './printing';
import { NO_CASH_SESSION_TEXT, openPayment, type PaymentState } from './openPayment';

let erp: SaleOnErp;
beforeEach(async () => {
  erp = await saleOnFakeErp();
});
afterEach(async () => {
  await erp.erp.close();
  window.localStorage.clear();
});

const finalizeCalls = () => erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/finalize`);
const emptyState: PaymentState = { rows: [], saleId: '', payerLocked: false, issueFiscal: false };

function mixedRows(): PaymentRow[] {
  return [
    { ...newPaymentRow('row-cash', 'CASH', '20.00'), tenderedAmount: '50' },
    newPaymentRow('row-card', 'CARD_TEF', '17.80'),
  ];
}

function setup(overrides: Parameters<typeof paymentContext>[0] | object = {}) {
  const counting = countingTef();
  const built = paymentContext({
    api: erp.api,
    cashSession: erp.cashSession,
    devices: undefined,
    ...overrides,
  });
  built.context.devices = { tef: counting.tef, thermalPrinter: built.printer, cashDrawer: built.drawer };
  let finished: string[] = [];
  const screen = {
    setOverlay: () => undefined,
    onFinished: (sale: { number: string }) => {
      finished = [...finished, sale.number];
    },
  };
  const confirm = (rows: PaymentRow[], issueFiscal = false) =>
    confirmPayment(built.context, { sale: erp.sale, rows, issueFiscal }, built.guard, screen);
  return { ...built, authorize: counting.authorize, confirm, finished: () => finished };
}

describe('confirmation online', () => {
  it('charges the card once, finalises with one payment per row, prints, opens the drawer and reloads', async () => {
    const { confirm, authorize, screen, printer, drawer, finished } = setup();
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
    expect(screen.notices).toEqual(['Venda 1001 finalizada. Troco R$\u00a030,00.']);
    expect(printer.lastDocument?.title).toBe('Venda 1001');
    expect(drawer.openCount).toBe(1);
    expect(screen.reloads).toBe(1);
    expect(finished()).toEqual(['1001']);
    expect(screen.error).toBe('');
  });

  it('keeps authorised rows across closing and reopening the dialog, so the card is charged once', async () => {
    const { context, confirm, authorize, screen } = setup();
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, { status: 503, body: { message: 'ERP fora do ar' } });
    const first = await openPayment(context, erp.sale, erp.cashSession, emptyState);
    expect(first?.rows).toHaveLength(1);
    const rows = [{ ...first!.rows[0], amount: '20.00' }, newPaymentRow('row-card', 'CARD_TEF', '17.80')];
    await confirm(rows);
    expect(screen.error).toBe('ERP fora do ar');
    const kept = screen.rows!;
    expect(kept[1].reference).toBe('SIM-row-card');

    // "×" closes the dialog; F10 opens it again for the same sale.
    const reopened = await openPayment(context, erp.sale, erp.cashSession, { ...first!, rows: kept });
    expect(reopened?.rows).toEqual(kept);
    await confirm(reopened!.rows);
    expect(authorize).toHaveBeenCalledTimes(1);
    const calls = finalizeCalls();
    expect(calls).toHaveLength(2);
    const keys = calls.map((call) => (call.json as { payments: { idempotencyKey: string }[] }).payments.map((p) => p.idempotencyKey));
    expect(keys[1]).toEqual(keys[0]);
    expect((calls[1].json as { idempotencyKey: string }).idempotencyKey).not.toBe((calls[0].json as { idempotencyKey: string }).idempotencyKey);
  });

  it('builds new rows for another sale or when no row was authorised', async () => {
    const { context } = setup();
    const kept: PaymentState = { rows: [{ ...newPaymentRow('r', 'CARD_TEF', '37.80'), reference: 'T' }], saleId: 'other-sale', payerLocked: false, issueFiscal: true };
    const next = await openPayment(context, erp.sale, erp.cashSession, kept);
    expect(next).toMatchObject({ rows: [{ method: 'CASH', amount: '37.80', tenderedAmount: '', reference: '' }], saleId: erp.sale.id, issueFiscal: false });
  });

  it.each([
    ['without a cash session (F10 on a resumed sale)', 'noCash', NO_CASH_SESSION_TEXT],
    ['without items', 'noItems', 'Inclua itens antes de finalizar'],
    ['a suspended sale', 'suspended', 'Esta venda não está aberta para pagamento.'],
  ])('openPayment refuses %s', async (_name, kind, message) => {
    const { context, screen } = setup();
    const sale = kind === 'noItems' ? { ...erp.sale, items: [] } : kind === 'suspended' ? { ...erp.sale, status: 'SUSPENDED' } : erp.sale;
    const state = await openPayment(context, sale, kind === 'noCash' ? null : erp.cashSession, emptyState);
    expect(state).toBeUndefined();
    expect(screen.error).toBe(message);
  });

  it('refuses cash handed short of its amount before anything is charged or sent', async () => {
    const { confirm, authorize, screen } = setup();
    await confirm([{ ...newPaymentRow('c', 'CASH', '20.00'), tenderedAmount: '10' }, newPaymentRow('t', 'CARD_TEF', '17.80')]);
    expect(screen.error).toBe(CASH_SHORT_TEXT);
    expect(authorize).not.toHaveBeenCalled();
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('refuses rows that are not whole cents', async () => {
    const { confirm, screen } = setup();
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.795'), newPaymentRow('b', 'PIX_MANUAL', '0.005')]);
    expect(screen.error).toBe('Confira os valores: use no máximo duas casas decimais em cada pagamento.');
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('two presses in the same moment send one finalize call', async () => {
    const { confirm } = setup();
    await Promise.all([confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]), confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')])]);
    expect(finalizeCalls()).toHaveLength(1);
  });

  it('an answer that is not FINALIZED keeps the sale open', async () => {
    const { confirm, screen, finished } = setup();
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, { body: { ...erp.sale, status: 'DRAFT' } });
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    expect(screen.error).toBe('O servidor não confirmou a conclusão. Consulte a venda antes de tentar novamente.');
    expect(finished()).toEqual([]);
  });

  it('prints the copies one after the other and stops at the first failure', async () => {
    const { context, confirm, screen, printer } = setup();
    context.configuration = { ...context.configuration, printCopies: 2 };
    const print = vi.spyOn(printer, 'print').mockRejectedValueOnce(new Error('Impressora sem papel'));
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')]);
    expect(print).toHaveBeenCalledTimes(1);
    expect(screen.error).toBe('A venda foi concluída, mas a impressão falhou: Impressora sem papel');
  });

  it('a drawer that fails after the sale is recorded tells the operator not to charge again', async () => {
    const { confirm, drawer, screen, finished } = setup();
    vi.spyOn(drawer, 'open').mockRejectedValueOnce(new Error('Gaveta travada'));
    await confirm([newPaymentRow('a', 'CASH', '37.80')]);
    expect(screen.error).toBe('Venda 1001 concluída. Não repita a cobrança. Gaveta travada');
    expect(screen.reloads).toBe(0);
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
    const { context, confirm, screen, printer } = setup();
    context.configuration = { ...context.configuration, autoPrintFiscal: true, autoPrintNonFiscal: true };
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, finalizedAnswer(fiscalRequest));
    await confirm([newPaymentRow('a', 'PIX_MANUAL', '37.80')], issueFiscal);
    expect(screen.notices).toEqual([`Venda 1001 finalizada. Troco R$\u00a00,00.${suffix}`]);
    expect(printer.lastDocument !== undefined).toBe(printed);
  });

  it('prints the receipt twice and the signed-account receipt once', async () => {
    const { context, printer } = setup();
    context.configuration = { ...context.configuration, printCopies: 2 };
    const print = vi.spyOn(printer, 'print');
    const customer = { id: 'c', name: 'Carla', user: { status: 'ACTIVE' }, creditLimits: [{ companyId: 'company-1', active: true, availableAmount: '100' }] };
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/finalize`, finalizedAnswer(undefined, [{ method: 'SIGNED_ACCOUNT', amount: '37.80' }]));
    await confirmPayment(context, { sale: { ...erp.sale, customer }, rows: [newPaymentRow('s', 'SIGNED_ACCOUNT', '37.80')], issueFiscal: false }, { finalizing: false }, { setOverlay: () => undefined, onFinished: () => undefined });
    expect(print.mock.calls.map(([document]) => document.title)).toEqual(['Venda 1001', 'Venda 1001', 'Conta assinada · Venda 1001']);
  });

  it('a signed-account receipt that fails after the sale says where to reprint it', async () => {
    const { context, screen, printer } = setup();
    vi.spyOn(printer, 'print').mockRejectedValue(new Error(''));
    await printSignedAccountReceipt(context, erp.sale, true);
    expect(screen.error).toBe(
      'Venda 1001 concluída. O comprovante de conta assinada não foi impresso: verifique a impressora. Reimprima em Histórico › Comprovante de conta assinada.',
    );
  });
});

describe('confirmation offline', () => {
  it('checks the policy before a card is charged', async () => {
    const { confirm, authorize, screen } = setup({ online: () => false, snapshot: () => offlineSnapshot() });
    await confirm(mixedRows());
    expect(screen.error).toBe('Forma de pagamento Cartão via TEF não autorizada offline.');
    expect(authorize).not.toHaveBeenCalled();
  });

  it('an expired catalogue refuses before a card is charged', async () => {
    const old = new Date(Date.now() - 25 * 3_600_000).toISOString();
    const snapshot = { ...offlineSnapshot(old), policy: { ...offlineSnapshot().policy, allowedPaymentMethods: ['CASH', 'CARD_TEF'] } };
    const { confirm, authorize, screen } = setup({ online: () => false, snapshot: () => snapshot });
    await confirm(mixedRows());
    expect(screen.error).toBe('O catálogo local expirou; reconecte antes de finalizar a venda.');
    expect(authorize).not.toHaveBeenCalled();
  });

  it('asks the policy again when the connection dropped during the authorisation', async () => {
    let online = true;
    const built = setup({ online: () => online, snapshot: () => offlineSnapshot() });
    built.authorize.mockImplementationOnce(async (request) => {
      online = false;
      return { transactionId: `T-${request.idempotencyKey}`, authorizationCode: '1' };
    });
    await built.confirm(mixedRows());
    expect(built.screen.error).toBe('Forma de pagamento Cartão via TEF não autorizada offline.');
    expect(built.screen.rows?.[1].reference).toBe('T-row-card');
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('stores the completion, prints the provisional receipt and opens the drawer', async () => {
    const { confirm, screen, printer, drawer, finished } = setup({ online: () => false, snapshot: () => offlineSnapshot() });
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
    expect(screen.notices).toEqual(['Venda 1001 concluída offline. A NFC-e será solicitada após a sincronização.']);
    expect(printer.lastDocument).toMatchObject({ title: 'COMPROVANTE NÃO FISCAL', cut: true });
    expect(printer.lastDocument?.lines.at(-1)).toEqual({ text: 'NFC-e PENDENTE DE SINCRONIZAÇÃO', align: 'CENTER' });
    expect(drawer.openCount).toBe(1);
    expect(screen.currentSale).toMatchObject({ status: 'FINALIZED', changeAmount: '10' });
    expect(finished()).toEqual(['1001']);
    expect(finalizeCalls()).toHaveLength(0);
  });

  it('a refused event leaves the sale and its rows open', async () => {
    const { context, screen, finished } = setup({ online: () => false, snapshot: () => offlineSnapshot() });
    context.store = { enqueueSyncEvent: async () => Promise.reject('Evento inválido: companyId') };
    await finalizeCurrentSale(context, { sale: erp.sale, rows: [newPaymentRow('p', 'PIX_MANUAL', '37.80')], issueFiscal: false }, {});
    expect(screen.error).toBe('Evento inválido: companyId');
    expect(screen.dialogClosed).toBe(false);
    expect(finished()).toEqual([]);
  });
});
