// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The discount flow online against the fake ERP over HTTP, offline against the
// browser store (which refuses the PIN) and a host that approves it.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { INVALID_ANSWER_MESSAGE } from '../../api/centralApiError';
import type { Sale } from '../../api/records';
import { hostStore } from '../../native/hostStore';
import type { LocalStore } from '../../native/localStore';
import { offlineSnapshot, saleOnFakeErp, type SaleOnErp } from '../finalize/testing/finalizeFixture';
import { answerPrompt, perform } from '../workspace/counterContext';
import { counterFixture } from '../workspace/testing/counterFixture';
import type { DiscountRequest } from '../workspace/workspaceTypes';
import { answerDiscount, applyManualDiscount } from './applyManualDiscount';

let erp: SaleOnErp;
beforeEach(async () => {
  erp = await saleOnFakeErp();
});
afterEach(async () => {
  await erp.erp.close();
  delete window.pdvHost;
});

/** The counter with the sale on the screen; the dialog is answered with the request, the prompts in turn. */
function discountContext(options: { online: boolean; request: DiscountRequest | null; answers: (string | null)[]; sale?: Sale; store?: LocalStore }) {
  const fixture = counterFixture(erp.api, {
    online: options.online,
    snapshot: offlineSnapshot(),
    sale: options.sale ?? erp.sale,
    store: options.store,
  });
  const { context, counter } = fixture;
  const asked: { base: number }[] = [];
  const prompts: string[] = [];
  const answers = [...options.answers];
  counter.subscribe(() => {
    const { discountRequest, prompt } = counter.get();
    if (prompt !== undefined) {
      prompts.push(`${prompt.title} / ${prompt.label} / ${prompt.type ?? 'text'}`);
      answerPrompt(context, answers.shift() ?? null);
    }
    if (discountRequest === null) return;
    asked.push({ base: discountRequest.base });
    answerDiscount(context, options.request);
  });
  /** The discount given, with the sale it leaves on the screen (undefined when the sale did not change). */
  const give = async () => {
    const before = counter.get().sale;
    await perform(context, applyManualDiscount);
    const after = counter.get().sale;
    return after === before ? undefined : after;
  };
  const screen = { get error() { return counter.get().errorText; } };
  return { ...fixture, give, screen, asked, prompts };
}

const offlineSale: Sale = {
  id: 'local-1',
  number: 'OFF-1',
  status: 'DRAFT',
  originalSubtotal: '200',
  promotionDiscount: '0',
  manualDiscount: '0',
  total: '200',
  changeAmount: '0',
  createdAt: 'x',
  sellers: [],
  items: [],
  payments: [],
  discounts: [
    { id: 'old', type: 'MANUAL_PERCENTAGE', description: 'antigo', amount: '1' },
    { id: 'promo', type: 'PROMOTION', description: 'Leve 3', amount: '0' },
  ],
};

describe('applyManualDiscount online', () => {
  it('asks the ERP for the authorisation, then applies with its id; the ERP works out the figures', async () => {
    const { give, asked, prompts } = discountContext({ online: true, request: { type: 'MANUAL_PERCENTAGE', value: 10 }, answers: ['Cliente fiel', '12345678'] });
    const sale = await give();
    expect(asked).toEqual([{ base: 3780 }]);
    expect(prompts).toEqual(['Justificativa do desconto / Motivo / text', 'Autorização do gestor / PIN administrativo de 8 dígitos / password']);
    const [authorization] = erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/discount-authorizations`);
    expect(authorization.json).toEqual({ pin: '12345678', value: 10, reason: 'Cliente fiel' });
    const [applied] = erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/discounts`);
    expect(applied.json).toMatchObject({ type: 'MANUAL_PERCENTAGE', value: 10, reason: 'Cliente fiel' });
    expect(sale).toMatchObject({ manualDiscount: '3.78', total: '34.02' });
  });

  it('no cap online: the ERP alone decides', async () => {
    const { give } = discountContext({ online: true, request: { type: 'MANUAL_PERCENTAGE', value: 50 }, answers: ['x', '12345678'] });
    expect(await give()).toMatchObject({ total: '18.90' });
  });

  // The manager has typed the PIN: an authorisation that names none is said, not dropped.
  it.each([
    ['an empty body', { text: '' }],
    ['no id', { body: { status: 'APPROVED' } }],
  ])('an authorisation answered with %s says the answer is invalid and applies nothing', async (_name, answer) => {
    const { give, screen } = discountContext({ online: true, request: { type: 'MANUAL_AMOUNT', value: 1 }, answers: ['x', '12345678'] });
    erp.erp.script('POST', `/pos/sales/${erp.sale.id}/discount-authorizations`, answer);
    expect(await give()).toBeUndefined();
    expect(screen.error).toBe(INVALID_ANSWER_MESSAGE);
    expect(erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/discounts`)).toHaveLength(0);
  });

  it('a refused PIN leaves the sale as it was', async () => {
    const { give, screen } = discountContext({ online: true, request: { type: 'MANUAL_AMOUNT', value: 1 }, answers: ['x', '00000000'] });
    expect(await give()).toBeUndefined();
    expect(screen.error).toBe('PIN administrativo inválido');
    expect(erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/discounts`)).toHaveLength(0);
  });

  it.each([
    ['the dialog cancelled', null, []],
    ['the reason cancelled', { type: 'MANUAL_AMOUNT', value: 1 }, [null]],
    ['the PIN cancelled', { type: 'MANUAL_AMOUNT', value: 1 }, ['x', null]],
  ] as const)('stops when %s', async (_name, request, answers) => {
    const { give } = discountContext({ online: true, request, answers: [...answers] });
    expect(await give()).toBeUndefined();
    expect(erp.erp.requestsTo('POST', `/pos/sales/${erp.sale.id}/discount-authorizations`)).toHaveLength(0);
  });
});

describe('applyManualDiscount offline', () => {
  it('outside the desktop host the PIN is refused', async () => {
    const { give, screen } = discountContext({ online: false, request: { type: 'MANUAL_AMOUNT', value: 20 }, answers: ['x', '12345678'], sale: offlineSale });
    expect(await give()).toBeUndefined();
    expect(screen.error).toBe('A autorização offline por PIN exige o aplicativo instalado.');
  });

  it.each([
    ['20.01 of 200.00 above the 10 % cap', 20.01],
    ['a percentage above the cap', 10.01],
  ])('refuses %s before asking for the reason', async (_name, value) => {
    const type = value === 20.01 ? 'MANUAL_AMOUNT' : 'MANUAL_PERCENTAGE';
    const { give, screen, prompts } = discountContext({ online: false, request: { type, value }, answers: [], sale: offlineSale });
    expect(await give()).toBeUndefined();
    expect(screen.error).toBe('Desconto offline limitado a 10%.');
    expect(prompts).toEqual([]);
  });

  it('with the host approving, replaces the manual discount, keeps the others and records the approval', async () => {
    window.pdvHost = {
      invoke: async (command, args) => {
        if (command !== 'verify_administrative_pin' || args.pin !== '87654321') throw 'PIN inválido. Restam 4 tentativa(s)';
        return { id: 'manager-1', name: 'Gerente Maria' };
      },
    };
    const approved = hostStore.verifyAdministrativePin.bind(hostStore);
    const fixture = discountContext({
      online: false,
      request: { type: 'MANUAL_AMOUNT', value: 20 },
      answers: ['Cliente fiel', '87654321'],
      sale: offlineSale,
      store: {
        ...hostStore,
        // A line is scanned while the manager types the PIN: it must stay on the sale.
        verifyAdministrativePin: async (pin) => {
          fixture.counter.apply({ sale: { ...offlineSale, originalSubtotal: '210', total: '210', items: [{ id: 'new-line' } as never] } });
          return approved(pin);
        },
      },
    });
    const sale = await fixture.give();
    expect(sale).toMatchObject({ manualDiscount: '20', total: '190', originalSubtotal: '210', items: [{ id: 'new-line' }] });
    expect(sale?.discounts).toEqual([
      { id: 'promo', type: 'PROMOTION', description: 'Leve 3', amount: '0' },
      {
        id: expect.any(String),
        type: 'MANUAL_AMOUNT',
        description: 'Cliente fiel',
        amount: '20',
        authorizationId: expect.any(String),
        authorizedById: 'manager-1',
        authorizedByName: 'Gerente Maria',
      },
    ]);
    expect(sale?.discounts[1].id).not.toBe(sale?.discounts[1].authorizationId);
  });

  it("passes the host's lockout text to the error bar", async () => {
    window.pdvHost = { invoke: async () => Promise.reject('PIN bloqueado por 15 minutos após tentativas inválidas') };
    const { give, screen } = discountContext({
      online: false,
      request: { type: 'MANUAL_AMOUNT', value: 5 },
      answers: ['x', '11111111'],
      sale: offlineSale,
      store: hostStore,
    });
    expect(await give()).toBeUndefined();
    expect(screen.error).toBe('PIN bloqueado por 15 minutos após tentativas inválidas');
  });
});
