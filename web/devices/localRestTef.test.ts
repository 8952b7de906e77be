// @vitest-environment node
// Against the fake integrator over real HTTP: in browser mode (no host, the
// page sends the request) and through a host stand-in whose local_tef_request
// sends it as the host does.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeCardHost, type FakeCardHost } from '../test/fake-card/fakeCardHost';
import { startFakeIntegrator, type FakeIntegrator } from '../test/fake-card/fakeIntegrator.mjs';
import { LocalRestTef } from './localRestTef';
import type { TefAuthorizationRequest } from './ports';

const NO_INTEGRATOR = 'Nenhum integrador TEF compatível respondeu nesse endereço. Confirme o fornecedor e a porta local.';
const request: TefAuthorizationRequest = {
  amount: 25.9,
  paymentMethod: 'CARD',
  idempotencyKey: 'row-1',
  saleId: 'sale-1',
  cardType: 'CREDIT',
};

let integrator: FakeIntegrator;
let host: FakeCardHost | undefined;
beforeAll(async () => {
  integrator = await startFakeIntegrator({ token: 'tok-123' });
});
afterAll(() => integrator.close());
afterEach(() => {
  host?.uninstall();
  host = undefined;
  integrator.requests.length = 0;
  integrator.authorizations.length = 0;
  integrator.cancellations.length = 0;
});

const tef = (options: Partial<ConstructorParameters<typeof LocalRestTef>[0]> = {}) =>
  new LocalRestTef({ endpoint: `  ${integrator.origin}/  `, token: 'tok-123', timeoutSeconds: 45, ...options });

describe.each(['browser', 'host'] as const)('LocalRestTef (%s mode)', (mode) => {
  const enter = () => {
    if (mode === 'host') host = installFakeCardHost(vi.stubGlobal);
  };

  it('health: READY after a 2xx diagnosis, sent with the bearer token and no charge', async () => {
    enter();
    await expect(tef().health()).resolves.toEqual({
      kind: 'TEF',
      name: 'TEF local',
      status: 'READY',
      message: 'O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.',
    });
    const [probe] = integrator.requestsTo('GET', '/health');
    expect(probe.headers.authorization).toBe('Bearer tok-123');
    expect(probe.headers.accept).toBe('application/json');
    expect(integrator.authorizations).toEqual([]);
  });

  it.each([
    [401, 'O integrador TEF respondeu, mas recusou a credencial (401).'],
    [403, 'O integrador TEF respondeu, mas recusou a credencial (403).'],
    [404, 'O serviço respondeu, mas não oferece a rota TEF solicitada pelo TORVIN (404).'],
    [503, 'O integrador TEF respondeu com erro HTTP 503.'],
  ])('health: status %d is ERROR', async (status, message) => {
    enter();
    integrator.script('GET', '/health', { status });
    await expect(tef().health()).resolves.toMatchObject({ status: 'ERROR', message });
  });

  it('health: a path in the address is kept', async () => {
    enter();
    await tef({ endpoint: `${integrator.origin}/tef/` }).health();
    expect(integrator.requests.at(-1)?.pathname).toBe('/tef/health');
  });

  it('authorize: the request fields in order, then merchantId; the answer as it stands', async () => {
    enter();
    await expect(tef({ merchantId: 'M-77' }).authorize(request)).resolves.toEqual({
      transactionId: 'TX-row-1',
      authorizationCode: 'A1B2C3',
      acquirerDocument: '01027058000191',
      cardBrand: 'VISA',
    });
    const [sent] = integrator.requestsTo('POST', '/transactions');
    expect(sent.body).toBe(
      '{"amount":25.9,"paymentMethod":"CARD","idempotencyKey":"row-1","saleId":"sale-1","cardType":"CREDIT","merchantId":"M-77"}',
    );
    expect(sent.headers['content-type']).toMatch(/^application\/json/);
  });

  it.each([
    ['no merchant stored leaves the key out', undefined, undefined],
    ['an empty merchant is sent empty', '', ''],
  ])('authorize: %s', async (_case, merchantId, sent) => {
    enter();
    await tef({ merchantId }).authorize(request);
    expect((integrator.authorizations.at(-1) as { merchantId?: string }).merchantId).toBe(sent);
  });

  it.each([
    ['the body null', 'null', 'O integrador TEF retornou uma resposta inválida'],
    ['a body that is not JSON', '<html>ok</html>', 'O integrador TEF retornou uma resposta inválida'],
    ['an empty object', '{}', 'Resposta do TEF sem transação ou código de autorização'],
    ['an empty transaction', '{"transactionId":"","authorizationCode":"1"}', 'Resposta do TEF sem transação ou código de autorização'],
    ['a zero code', '{"transactionId":"T","authorizationCode":0}', 'Resposta do TEF sem transação ou código de autorização'],
    ['a list', '[{"transactionId":"T","authorizationCode":"1"}]', 'Resposta do TEF sem transação ou código de autorização'],
    ['a numeric transaction', '{"transactionId":123456,"authorizationCode":"A1"}', 'O integrador TEF retornou uma resposta inválida'],
    ['a numeric code', '{"transactionId":"T","authorizationCode":778899}', 'O integrador TEF retornou uma resposta inválida'],
    ['a brand that is an object', '{"transactionId":"T","authorizationCode":"A1","cardBrand":{"name":"VISA"}}', 'O integrador TEF retornou uma resposta inválida'],
    ['a numeric acquirer document', '{"transactionId":"T","authorizationCode":"A1","acquirerDocument":1027058000191}', 'O integrador TEF retornou uma resposta inválida'],
  ])('authorize: status 200 with %s fails', async (_case, text, message) => {
    enter();
    integrator.script('POST', '/transactions', { text });
    await expect(tef().authorize(request)).rejects.toThrow(new Error(message));
  });

  it('authorize: optional values sent as null count as absent', async () => {
    enter();
    integrator.script('POST', '/transactions', { text: '{"transactionId":"T","authorizationCode":"A1","acquirerDocument":null,"cardBrand":null}' });
    await expect(tef().authorize(request)).resolves.toStrictEqual({ transactionId: 'T', authorizationCode: 'A1' });
  });

  it('authorize: a refused credential fails with its status text', async () => {
    enter();
    await expect(tef({ token: 'wrong' }).authorize(request)).rejects.toThrow(
      'O integrador TEF respondeu, mas recusou a credencial (401).',
    );
  });

  it('cancel: an id holding "/" is percent-encoded in the path', async () => {
    enter();
    await tef().cancel('NSU/2026 01');
    const [sent] = integrator.requests.filter((seen) => seen.pathname.endsWith('/cancel'));
    expect(sent.path).toBe('/transactions/NSU%2F2026%2001/cancel');
    expect(sent.body).toBe('{}');
  });

  it('without an address: NOT_CONFIGURED health, and calls refused', async () => {
    enter();
    const unconfigured = new LocalRestTef({ endpoint: '', timeoutSeconds: 45 });
    await expect(unconfigured.health()).resolves.toEqual({
      kind: 'TEF',
      name: 'TEF local',
      status: 'NOT_CONFIGURED',
      message: 'Informe o endereço do integrador TEF.',
    });
    await expect(unconfigured.authorize(request)).rejects.toThrow('TEF não configurado');
  });

  it('an address that is not local is refused before anything is sent', async () => {
    enter();
    const remote = new LocalRestTef({ endpoint: 'http://192.168.0.5:9090', timeoutSeconds: 45 });
    await expect(remote.health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'Por segurança, o integrador TEF deve estar instalado neste computador.',
    });
    expect(host?.callsOf('local_tef_request') ?? []).toEqual([]);
  });
});

describe('LocalRestTef in browser mode', () => {
  it('a refused connection is DISCONNECTED with the no-integrator text', async () => {
    await expect(new LocalRestTef({ endpoint: 'http://127.0.0.1:9', timeoutSeconds: 45 }).health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: NO_INTEGRATOR,
    });
  });

  it('a redirect is a failure, not followed', async () => {
    integrator.script('POST', '/transactions', { status: 302, headers: { location: `${integrator.origin}/health` } });
    await expect(tef().authorize(request)).rejects.toThrow(new Error(NO_INTEGRATOR));
    expect(integrator.requestsTo('GET', '/health')).toEqual([]);
  });

  it('a diagnosis slower than its 3 s limit is reported as slow', async () => {
    integrator.script('GET', '/health', { delayMs: 4000, passThrough: true });
    await expect(tef().health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'O integrador TEF demorou demais para responder.',
    });
  });

  it.each([
    ['health', 45, (port: LocalRestTef) => port.health(), 3],
    ['authorize with a stored 0', 0, (port: LocalRestTef) => port.authorize(request), 45],
    ['authorize with a stored 1', 1, (port: LocalRestTef) => port.authorize(request), 3],
    ['cancel with a stored 0', 0, (port: LocalRestTef) => port.cancel('T1'), 45],
    ['authorize with a stored 300', 300, (port: LocalRestTef) => port.authorize(request), 300],
  ])('%s aborts after the limit (stored %d)', async (_case, timeoutSeconds, run, seconds) => {
    const timeout = vi.spyOn(AbortSignal, 'timeout');
    await run(tef({ timeoutSeconds }));
    expect(timeout).toHaveBeenCalledWith(seconds * 1000);
  });
});

describe('LocalRestTef through the host', () => {
  it.each([
    ['health', 45, (port: LocalRestTef) => port.health(), 3],
    ['authorize with a stored 0', 0, (port: LocalRestTef) => port.authorize(request), 45],
    ['authorize with a stored 1', 1, (port: LocalRestTef) => port.authorize(request), 3],
    ['cancel with a stored 0', 0, (port: LocalRestTef) => port.cancel('T1'), 45],
    ['authorize with a stored 300', 300, (port: LocalRestTef) => port.authorize(request), 300],
  ])('%s asks for its limit (stored %d)', async (_case, timeoutSeconds, run, seconds) => {
    host = installFakeCardHost(vi.stubGlobal);
    await run(tef({ timeoutSeconds }));
    expect(host.callsOf('local_tef_request').map((args) => args.timeoutSeconds)).toEqual([seconds]);
  });

  it('sends the normalised base, leaves out an absent token and payload', async () => {
    host = installFakeCardHost(vi.stubGlobal, { local_tef_request: () => ({ status: 200, body: '' }) });
    await tef({ token: undefined }).health();
    expect(host.callsOf('local_tef_request')).toEqual([
      { endpoint: integrator.origin, path: '/health', method: 'GET', timeoutSeconds: 3 },
    ]);
  });

  it("passes the host's refusal on with its text", async () => {
    host = installFakeCardHost(vi.stubGlobal, {
      local_tef_request: () => {
        throw 'O integrador TEF demorou demais para responder';
      },
    });
    await expect(tef().authorize(request)).rejects.toThrow(new Error('O integrador TEF demorou demais para responder'));
    await expect(tef().health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'O integrador TEF demorou demais para responder',
    });
  });

  it('a redirect reaches the page as its status', async () => {
    host = installFakeCardHost(vi.stubGlobal);
    integrator.script('POST', '/transactions', { status: 302, headers: { location: `${integrator.origin}/health` } });
    await expect(tef().authorize(request)).rejects.toThrow('O integrador TEF respondeu com erro HTTP 302.');
    expect(integrator.requestsTo('GET', '/health')).toEqual([]);
  });

  it('a refused connection is DISCONNECTED with the host text', async () => {
    host = installFakeCardHost(vi.stubGlobal);
    await expect(new LocalRestTef({ endpoint: 'http://127.0.0.1:9', timeoutSeconds: 45 }).health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'Nenhum integrador TEF compatível respondeu nesse endereço',
    });
  });
});
