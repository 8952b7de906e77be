// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// A sale read again from the ERP, by "Continuar venda" and by "Ver venda
// original" of the Payer recovery: a finished sale that records the approved
// Payer charge settles the attempt on the way, with the adapter over a ledger
// kept in memory and the fake ERP over HTTP.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Sale } from '../../api/records';
import { PayerTef, type PayerAttempt, type PayerPorts } from '../../devices';
import { paymentFixture, saleOnFakeErp, type SaleOnErp } from '../finalize/testing/finalizeFixture';
import { checkPayerGuard } from '../finalize/payerGuard';
import { loadPayerAttempt } from '../finalize/payerAttempt';
import { newPaymentRow } from '../payment/paymentRow';
import { perform } from './counterContext';
import { resumeOpenSale } from './resumeSale';

const SETTLED_NOTICE = 'Pagamento Payer já gravado nesta venda. Conciliação local concluída sem nova cobrança.';

const approved = (over: Partial<PayerAttempt> = {}): PayerAttempt => ({
  id: 'attempt-1',
  saleId: 'sale-e2e-1',
  scope: 'company-1:unit-1:terminal-1',
  endpoint: 'http://127.0.0.1:6060',
  amount: 37.8,
  paymentType: 'CREDIT',
  status: 'APPROVED',
  authorization: { transactionId: 'PAYER-1', authorizationCode: 'A1', acquirerDocument: '01027058000191', cardBrand: 'VISA' },
  ...over,
});

/** The Payer adapter over a ledger in memory holding one unsettled attempt. */
function payerOver(stored: PayerAttempt | null) {
  let unsettled = stored;
  const complete = vi.fn<PayerPorts['complete']>(async () => {
    unsettled = null;
  });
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
    complete,
    now: () => 0,
    wait: async () => undefined,
  };
  return { tef: new PayerTef({ scope: 'company-1:unit-1:terminal-1', ports }), complete };
}

let erp: SaleOnErp;
beforeEach(async () => {
  erp = await saleOnFakeErp();
});
afterEach(async () => {
  await erp.erp.close();
});

/** The ERP answers the sale as another run left it. */
function erpHolds(fields: Partial<Sale>): void {
  erp.erp.script('GET', `/pos/sales/${erp.sale.id}`, { body: { ...erp.sale, ...fields } });
}

describe('resumeOpenSale', () => {
  it('a sale the ERP finished with the approved Payer charge settles the attempt, so other sales may charge by Payer again', async () => {
    const payer = payerOver(approved());
    const { context, counter, notices } = paymentFixture(erp, { sale: undefined, devices: { tef: payer.tef } });
    erpHolds({ status: 'FINALIZED', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'PAYER-1' }] as Sale['payments'] });
    await perform(context, resumeOpenSale, erp.sale.id);
    expect(payer.complete).toHaveBeenCalledTimes(1);
    expect(notices).toEqual([SETTLED_NOTICE]);
    expect(counter.get()).toMatchObject({ view: 'HISTORY', historyDetail: { id: erp.sale.id, status: 'FINALIZED' }, errorText: '' });
    const pending = await loadPayerAttempt(context);
    expect(checkPayerGuard(pending, 'another-sale', [newPaymentRow('row', 'CARD_TEF', '10.00')])).toBeNull();
  });

  it.each([
    ['no payment of the finished sale carries the charge', { status: 'FINALIZED', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'OTHER' }] }, approved()],
    ['the attempt is not approved', { status: 'FINALIZED', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'PAYER-1' }] }, approved({ status: 'PENDING' })],
    ['the attempt is of another sale', { status: 'FINALIZED', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'PAYER-1' }] }, approved({ saleId: 'sale-9' })],
    ['the sale is still open', { status: 'DRAFT', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'PAYER-1' }] }, approved()],
  ])('leaves the attempt unsettled when %s', async (_name, fields, attempt) => {
    const payer = payerOver(attempt);
    const { context, notices } = paymentFixture(erp, { sale: undefined, devices: { tef: payer.tef } });
    erpHolds(fields as Partial<Sale>);
    await perform(context, resumeOpenSale, erp.sale.id);
    expect(payer.complete).not.toHaveBeenCalled();
    expect(notices).toEqual([]);
  });

  it('a settlement that fails leaves its text and still shows the sale', async () => {
    const payer = payerOver(approved());
    payer.complete.mockRejectedValueOnce(new Error('Livro local indisponível'));
    const { context, counter } = paymentFixture(erp, { sale: undefined, devices: { tef: payer.tef } });
    erpHolds({ status: 'FINALIZED', payments: [{ method: 'CARD_TEF', amount: '37.80', reference: 'PAYER-1' }] as Sale['payments'] });
    await perform(context, resumeOpenSale, erp.sale.id);
    expect(counter.get()).toMatchObject({ errorText: 'Livro local indisponível', view: 'HISTORY', historyDetail: { id: erp.sale.id } });
  });
});
