// @vitest-environment node
// The Payer adapter against the fake checkout over real HTTP, through a host
// stand-in (local_tef_request and the payer_* ledger with the host's rules).
// Only the poll's clock and its 500 ms wait are replaced, so a whole charge
// runs without real waiting.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCardHost, type FakeCardHost } from '../test/fake-card/fakeCardHost';
import { startFakePayer, type FakePayer } from '../test/fake-card/fakePayer.mjs';
import { isNoPreviousOrderBody, parsePayerResponse, payerPorts, readUnsettledPayerAttempt } from './payerPorts';
import { PayerTef, payerCents } from './payerTef';
import type { PayerAttempt, TefAuthorizationRequest } from './ports';

const SCOPE = 'company-1:unit-1:terminal-1';
const TEXT = {
  badRequest: 'Confira a venda e o valor do pagamento Payer.',
  inFlight: 'Já existe uma consulta Payer em andamento. Aguarde.',
  notProven: 'A resposta da Payer não comprova este pagamento real. Não cobre novamente; confira a ordem no Checkout.',
  unconfirmed:
    'Resultado Payer ainda não confirmado. Não cobre novamente. Clique em Consultar pagamento Payer para verificar a mesma ordem sem reenviar.',
};

let payer: FakePayer;
let host: FakeCardHost;
let clock: number;
let polls: number;
/** Runs before each poll's request: the test's checkout operator. */
let beforePoll: (poll: number) => void;

beforeAll(async () => {
  payer = await startFakePayer();
});
afterAll(() => payer.close());
beforeEach(() => {
  host = installFakeCardHost(vi.stubGlobal);
  clock = 1_000_000;
  polls = 0;
  beforePoll = () => {};
  payer.requests.length = 0;
  payer.orders.length = 0;
  payer.setLoggedIn(true);
  payer.setResponse(null);
});
afterEach(() => host.uninstall());

function adapter(options: { timeoutSeconds?: number; scope?: string; endpoint?: string } = {}) {
  return new PayerTef({
    endpoint: options.endpoint ?? `${payer.origin}/`,
    scope: options.scope ?? SCOPE,
    timeoutSeconds: options.timeoutSeconds ?? 180,
    ports: {
      ...payerPorts,
      now: () => clock,
      wait: async () => {
        clock += 500;
        polls += 1;
        beforePoll(polls);
      },
    },
  });
}

const charge = (overrides: Partial<TefAuthorizationRequest> = {}): TefAuthorizationRequest => ({
  amount: 42.5,
  paymentMethod: 'CARD',
  idempotencyKey: 'row-1',
  saleId: 'sale-1',
  cardType: 'DEBIT',
  ...overrides,
});

const approveOnPoll = (poll: number, overrides: Record<string, unknown> = {}) => {
  beforePoll = (seen) => {
    if (seen === poll) payer.approve(overrides);
  };
};

describe('PayerTef authorize', () => {
  it('claims, sends one order, polls and answers the proven authorisation, recorded APPROVED', async () => {
    approveOnPoll(3);
    await expect(adapter().authorize(charge())).resolves.toEqual({
      transactionId: 'PAYER-4471',
      authorizationCode: '998877',
      acquirerDocument: '01027058000191',
      cardBrand: 'MASTERCARD',
    });
    expect(payer.orders).toEqual([
      {
        command: 'PAYMENT',
        value: 42.5,
        paymentMethod: 'CARD',
        paymentType: 'DEBIT',
        paymentMethodSubType: 'FULL_PAYMENT',
        documentNumber: 'TORVIN-row-1',
      },
    ]);
    expect(JSON.stringify(payer.orders[0])).toBe(
      '{"command":"PAYMENT","value":42.5,"paymentMethod":"CARD","paymentType":"DEBIT","paymentMethodSubType":"FULL_PAYMENT","documentNumber":"TORVIN-row-1"}',
    );
    const [claimed] = host.callsOf('payer_claim');
    expect(Object.keys(claimed.attempt as object)).toEqual(['id', 'saleId', 'scope', 'endpoint', 'amount', 'paymentType', 'status']);
    expect(claimed.attempt).toEqual({
      id: 'row-1',
      saleId: 'sale-1',
      scope: SCOPE,
      endpoint: payer.origin,
      amount: 42.5,
      paymentType: 'DEBIT',
      status: 'PENDING',
    });
    expect(host.ledger.unsettled()).toMatchObject({ status: 'APPROVED', authorization: { transactionId: 'PAYER-4471' } });
    // Order of the exchange: login, current order, claim, order, polls.
    expect(host.calls.map((call) => (call.command === 'local_tef_request' ? call.args.path : call.command))).toEqual([
      'payer_unsettled',
      '/Client/login',
      '/Client/response',
      'payer_claim',
      '/Client/request',
      '/Client/response',
      '/Client/response',
      '/Client/response',
      'payer_finish',
    ]);
    expect(host.callsOf('local_tef_request').every((args) => args.timeoutSeconds === 5 && args.token === null)).toBe(true);
  });

  it.each([
    ['10.005', 10.005, false],
    ['0', 0, false],
    ['a negative amount', -1, false],
    ['not a number', Number.NaN, false],
    ['infinity', Number.POSITIVE_INFINITY, false],
    ['10.5', 10.5, true],
    ['10.50', 10.5, true],
    ['0.1 + 0.2', 0.1 + 0.2, true],
  ])('the amount %s is %s', async (_case, amount, accepted) => {
    approveOnPoll(1);
    const result = adapter().authorize(charge({ amount }));
    if (accepted) {
      await expect(result).resolves.toMatchObject({ transactionId: 'PAYER-4471' });
      expect(payer.orders[0].value).toBe(Math.round(amount * 100) / 100);
    } else {
      await expect(result).rejects.toThrow(new Error(TEXT.badRequest));
      expect(host.calls).toEqual([]);
    }
  });

  it.each([
    ['an empty sale', { saleId: '' }, SCOPE],
    ['an empty key', { idempotencyKey: '' }, SCOPE],
    ['an empty scope', {}, ''],
  ])('%s is refused before anything is sent', async (_case, overrides, scope) => {
    await expect(adapter({ scope }).authorize(charge(overrides))).rejects.toThrow(new Error(TEXT.badRequest));
    expect(host.calls).toEqual([]);
  });

  it('an empty login body counts as signed in; false refuses', async () => {
    payer.setLoggedIn(false);
    await expect(adapter().authorize(charge())).rejects.toThrow(new Error('Abra o Checkout Payer e faça login.'));
    payer.script('GET', '/Client/login', { text: '' });
    approveOnPoll(1);
    await expect(adapter().authorize(charge())).resolves.toMatchObject({ transactionId: 'PAYER-4471' });
  });

  it('a 400 answer with a third key is not "no previous order"', async () => {
    payer.script('GET', '/Client/response', { status: 400, body: { request: null, statusTransaction: null, error: 'x' } });
    await expect(adapter().authorize(charge())).rejects.toThrow('Payer indisponível (HTTP 400). Verifique o Checkout no Windows.');
    expect(host.callsOf('payer_claim')).toEqual([]);
  });

  it('refuses while the checkout processes another order', async () => {
    payer.setResponse({ request: { documentNumber: 'TORVIN-other', command: 'PAYMENT', value: 3 }, statusTransaction: 'PENDING' });
    await expect(adapter().authorize(charge())).rejects.toThrow(
      'O Checkout Payer já está processando uma ordem. Conclua-a antes desta venda.',
    );
  });

  it('an attempt id already used (claim answers false) sends no order', async () => {
    host.ledger.attempts.push({ id: 'row-1', saleId: 'sale-1', scope: SCOPE, endpoint: payer.origin, amount: 42.5, paymentType: 'DEBIT', status: 'REJECTED' });
    await expect(adapter().authorize(charge())).rejects.toThrow(
      'Esta tentativa já foi utilizada. Reabra o pagamento para consultar ou iniciar uma nova tentativa.',
    );
    expect(payer.orders).toEqual([]);
  });

  it("the host's refusal of the claim fails with the host's text", async () => {
    host.ledger.attempts.push({ id: 'row-1', saleId: 'sale-9', scope: SCOPE, endpoint: payer.origin, amount: 42.5, paymentType: 'DEBIT', status: 'REJECTED' });
    await expect(adapter().authorize(charge())).rejects.toThrow(new Error('Esta tentativa Payer já pertence a outro pagamento'));
  });

  it('a failed order request is ignored: polling finds the result', async () => {
    payer.script('POST', '/Client/request', { drop: true });
    beforePoll = (poll) => {
      if (poll === 1) payer.setResponse({ request: { documentNumber: 'TORVIN-row-1', command: 'PAYMENT', value: 42.5, paymentType: 'DEBIT' }, statusTransaction: 'PENDING' });
      if (poll === 2) payer.approve();
    };
    await expect(adapter().authorize(charge())).resolves.toMatchObject({ transactionId: 'PAYER-4471' });
  });

  it('ignores failed polls and the echo of another order, and goes on polling', async () => {
    beforePoll = (poll) => {
      if (poll === 1) payer.script('GET', '/Client/response', { status: 500 }, { text: 'not json' });
      if (poll === 3) payer.setResponse({ request: { documentNumber: 'TORVIN-previous', command: 'PAYMENT', value: 42.5 }, statusTransaction: 'APPROVED', idPayer: 'OLD', authorizerId: 'OLD', operationType: 'PAYMENT', value: 42.5, paymentMethod: 'CARD', paymentType: 'DEBIT' });
      if (poll === 4) payer.setResponse({ request: { documentNumber: 'TORVIN-row-1', command: 'PAYMENT', value: '42.5' }, statusTransaction: 'REJECTED' });
      if (poll === 5) payer.setResponse({ request: { documentNumber: 'TORVIN-row-1', command: 'PAYMENT', value: 42.5, paymentType: 'DEBIT' }, statusTransaction: 'PENDING' });
      if (poll === 6) payer.approve();
    };
    await expect(adapter().authorize(charge())).resolves.toMatchObject({ transactionId: 'PAYER-4471' });
    expect(polls).toBe(6);
  });

  it.each([
    ['REJECTED', () => payer.reject(), 'Pagamento recusado pela Payer. Feche e reabra o pagamento para tentar novamente.'],
    ['ABORTED', () => payer.abort(), 'Pagamento interrompido na Payer. Feche e reabra o pagamento para tentar novamente.'],
  ])('%s settles the attempt and fails', async (status, decide, text) => {
    beforePoll = (poll) => poll === 2 && decide();
    await expect(adapter().authorize(charge())).rejects.toThrow(new Error(text));
    expect(host.ledger.attempts).toMatchObject([{ id: 'row-1', status }]);
    expect(host.ledger.unsettled()).toBeNull();
  });

  it.each([
    ['a simulated provider', { paymentProvider: 'SIMULATOR' }],
    ['another card type', { paymentType: 'CREDIT' }],
    ['another value', { value: 42.49 }],
    ['an empty transaction id', { idPayer: '   ' }],
    ['no authorisation code', { authorizerId: 7 }],
    ['another operation', { operationType: 'REFUND' }],
  ])('an approval with %s does not prove the payment and leaves it PENDING', async (_case, overrides) => {
    approveOnPoll(1, overrides);
    await expect(adapter().authorize(charge())).rejects.toThrow(new Error(TEXT.notProven));
    expect(host.ledger.unsettled()).toMatchObject({ status: 'PENDING' });
    expect(host.callsOf('payer_finish')).toEqual([]);
  });

  it('after the limit it stays PENDING; the same row again sends no new order and resumes polling', async () => {
    await expect(adapter({ timeoutSeconds: 5 }).authorize(charge())).rejects.toThrow(new Error(TEXT.unconfirmed));
    expect(polls).toBe(10);
    expect(host.ledger.unsettled()).toMatchObject({ id: 'row-1', status: 'PENDING' });

    approveOnPoll(12);
    await expect(adapter({ timeoutSeconds: 5 }).authorize(charge())).resolves.toMatchObject({ transactionId: 'PAYER-4471' });
    expect(payer.orders).toHaveLength(1);
    expect(payer.requestsTo('GET', '/Client/login')).toHaveLength(1);
  });

  it.each([
    [1, 5],
    [5, 5],
    [600, 180],
  ])('a limit of %d s waits %d s', async (timeoutSeconds, seconds) => {
    await expect(adapter({ timeoutSeconds }).authorize(charge())).rejects.toThrow(new Error(TEXT.unconfirmed));
    expect(polls).toBe(seconds * 2);
  });

  it('the same row after an approval whose sale was not finalized answers the stored authorisation at once', async () => {
    approveOnPoll(1);
    const first = await adapter().authorize(charge());
    const requestsBefore = payer.requests.length;
    await expect(adapter().authorize(charge())).resolves.toEqual(first);
    expect(payer.requests.length).toBe(requestsBefore);
  });

  it('another unsettled attempt blocks a new charge, whatever the address', async () => {
    host.ledger.attempts.push({ id: 'row-0', saleId: 'sale-0', scope: SCOPE, endpoint: payer.origin, amount: 10, paymentType: 'DEBIT', status: 'PENDING' });
    await expect(adapter({ endpoint: 'http://127.0.0.1:6060' }).authorize(charge())).rejects.toThrow(
      new Error('Existe pagamento Payer da venda sale-0. Retome essa venda antes de iniciar outro.'),
    );
    expect(payer.requests).toEqual([]);
  });

  it('one operation at a time across adapters; the flag is cleared on every way out', async () => {
    approveOnPoll(2);
    const running = adapter().authorize(charge());
    await expect(adapter().authorize(charge({ idempotencyKey: 'row-2' }))).rejects.toThrow(new Error(TEXT.inFlight));
    await expect(adapter().reconcilePending()).rejects.toThrow(new Error(TEXT.inFlight));
    await running;
    await expect(adapter().authorize(charge({ amount: 10.005 }))).rejects.toThrow(TEXT.badRequest);
    payer.setLoggedIn(false);
    await expect(adapter().authorize(charge({ idempotencyKey: 'row-3', saleId: 'sale-3' }))).rejects.toThrow(/Existe pagamento/);
    await expect(adapter().reconcilePending()).resolves.toMatchObject({ status: 'APPROVED' });
  });

  it('an address the endpoint check refuses fails with its text', async () => {
    await expect(adapter({ endpoint: 'https://127.0.0.1:6060' }).authorize(charge())).rejects.toThrow(
      'O endereço do TEF local deve começar com http://.',
    );
  });
});

describe('PayerTef reconcilePending', () => {
  const pending = (): PayerAttempt => ({
    id: 'row-1',
    saleId: 'sale-1',
    scope: SCOPE,
    endpoint: payer.origin,
    amount: 42.5,
    paymentType: 'DEBIT',
    status: 'PENDING',
  });

  it('answers null without an unsettled attempt', async () => {
    await expect(adapter().reconcilePending()).resolves.toBeNull();
  });

  it('refuses an attempt of another terminal or address', async () => {
    host.ledger.attempts.push(pending());
    await expect(adapter({ scope: 'c:u:other' }).reconcilePending()).rejects.toThrow(
      'Consulte a pendência no terminal e na configuração Payer de origem.',
    );
    await expect(adapter({ endpoint: 'http://127.0.0.1:6060' }).reconcilePending()).rejects.toThrow(
      'Consulte a pendência no terminal e na configuração Payer de origem.',
    );
  });

  it('answers an approved attempt unchanged without asking', async () => {
    host.ledger.attempts.push({ ...pending(), status: 'APPROVED', authorization: { transactionId: 'P1', authorizationCode: 'A1' } });
    await expect(adapter().reconcilePending()).resolves.toMatchObject({ status: 'APPROVED' });
    expect(payer.requests).toEqual([]);
  });

  it('records the result of the same order, or answers the attempt unchanged while it runs', async () => {
    host.ledger.attempts.push(pending());
    payer.setResponse({ request: { documentNumber: 'TORVIN-row-1', command: 'PAYMENT', value: 42.5, paymentType: 'DEBIT' }, statusTransaction: 'PENDING' });
    await expect(adapter().reconcilePending()).resolves.toMatchObject({ status: 'PENDING' });
    payer.approve();
    await expect(adapter().reconcilePending()).resolves.toMatchObject({
      status: 'APPROVED',
      authorization: { transactionId: 'PAYER-4471', authorizationCode: '998877' },
    });
    expect(host.ledger.unsettled()).toMatchObject({ status: 'APPROVED' });
  });

  it('a checkout that never got the order fails with the HTTP 400 text', async () => {
    host.ledger.attempts.push(pending());
    await expect(adapter().reconcilePending()).rejects.toThrow('Payer indisponível (HTTP 400). Verifique o Checkout no Windows.');
  });
});

describe('PayerTef health, cancel, completeSale', () => {
  it.each<[string, () => void, object]>([
    [
      'signed in, nothing pending',
      () => {},
      {
        status: 'READY',
        message: 'API local respondeu. Confirme o login e a ativação Cielo no Checkout. Este diagnóstico não cobra nem valida o pinpad.',
      },
    ],
    ['nobody signed in', () => payer.setLoggedIn(false), { status: 'DISCONNECTED', message: 'Abra o Checkout Payer e faça login.' }],
    [
      'an approved attempt not yet bound',
      () => host.ledger.attempts.push({ id: 'r', saleId: 'sale-7', scope: 'x', endpoint: 'http://127.0.0.1:1', amount: 1, paymentType: 'DEBIT', status: 'APPROVED' }),
      { status: 'ERROR', message: 'Pagamento aprovado, ainda não vinculado da venda sale-7. Retome essa venda; não cobre novamente.' },
    ],
    [
      'a pending attempt',
      () => host.ledger.attempts.push({ id: 'r', saleId: 'sale-8', scope: 'x', endpoint: 'http://127.0.0.1:1', amount: 1, paymentType: 'DEBIT', status: 'PENDING' }),
      { status: 'ERROR', message: 'Pagamento sem resultado confirmado da venda sale-8. Retome essa venda; não cobre novamente.' },
    ],
    ['a checkout that fails', () => payer.script('GET', '/Client/login', { status: 503 }), { status: 'DISCONNECTED', message: 'Payer indisponível (HTTP 503). Verifique o Checkout no Windows.' }],
  ])('%s', async (_case, arrange, expected) => {
    arrange();
    await expect(adapter().health()).resolves.toEqual({ kind: 'TEF', name: 'Checkout Payer', ...expected });
    expect(payer.orders).toEqual([]);
  });

  it('cancel always refuses: refunds are made in the checkout', async () => {
    await expect(adapter().cancel('PAYER-1')).rejects.toThrow(
      'Estorne pelo Checkout Payer e concilie a venda no TORVIN. O PDV não envia estornos automáticos.',
    );
  });

  it('completeSale marks the approved attempt COMPLETED with the adapter scope', async () => {
    approveOnPoll(1);
    await adapter().authorize(charge());
    await adapter().completeSale('sale-1');
    expect(host.callsOf('payer_complete')).toEqual([{ saleId: 'sale-1', scope: SCOPE }]);
    expect(host.ledger.attempts[0].status).toBe('COMPLETED');
    await expect(adapter().unsettled()).resolves.toBeNull();
  });
});

describe('outside the desktop host', () => {
  it('every charge and the health refuse with the host text; the unsettled read is null', async () => {
    host.uninstall();
    vi.unstubAllGlobals();
    const text = 'A Payer requer o aplicativo TORVIN PDV para Windows.';
    await expect(adapter().authorize(charge())).rejects.toThrow(new Error(text));
    await expect(adapter().health()).resolves.toMatchObject({ status: 'DISCONNECTED', message: text });
    await expect(readUnsettledPayerAttempt()).resolves.toBeNull();
  });
});

describe('Payer answers', () => {
  it.each([
    ['{"request":null,"statusTransaction":null}', true],
    ['{"statusTransaction":null,"request":null}', true],
    ['{"request":null,"statusTransaction":null,"x":1}', false],
    ['{"request":{},"statusTransaction":null}', false],
    ['null', false],
    ['[]', false],
    ['not json', false],
  ])('isNoPreviousOrderBody(%s) = %s', (body, expected) => {
    expect(isNoPreviousOrderBody(body)).toBe(expected);
  });

  it.each([
    ['/Client/response', { status: 200, body: '  ' }, null],
    ['/Client/login', { status: 200, body: 'false' }, false],
    ['/Client/response', { status: 200, body: '{"a":1}' }, { a: 1 }],
  ])('parsePayerResponse(%s, %j)', (path, response, parsed) => {
    expect(parsePayerResponse(path, response)).toEqual(parsed);
  });

  it.each([
    ['/Client/response', { status: 400, body: '{"request":null,"statusTransaction":null}' }, true],
    ['/Client/login', { status: 400, body: '{"request":null,"statusTransaction":null}' }, false],
    ['/Client/response', { status: 500, body: '' }, false],
  ])('parsePayerResponse(%s, %j) fails, noPreviousOrder %s', (path, response, noPreviousOrder) => {
    expect(() => parsePayerResponse(path, response)).toThrow(
      expect.objectContaining({
        name: 'PayerHttpError',
        noPreviousOrder,
        message: `Payer indisponível (HTTP ${response.status}). Verifique o Checkout no Windows.`,
      }),
    );
  });

  it('a body that is not JSON fails with its own text', () => {
    expect(() => parsePayerResponse('/Client/response', { status: 200, body: '<html>' })).toThrow(
      'A Payer respondeu em formato inesperado.',
    );
  });

  it.each([
    [10.5, 1050],
    [0.1 + 0.2, 30],
    ['10.5', Number.NaN],
    [null, Number.NaN],
  ])('payerCents(%j)', (value, cents) => {
    expect(payerCents(value)).toBe(cents);
  });
});
