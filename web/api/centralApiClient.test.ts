// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The client against the fake ERP over real HTTP, from a page origin other
// than the server's, so CORS and the session cookie take part as in the host.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { OPERATOR, TERMINAL_ID } from '../test/fake-erp/seed.mjs';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { CentralApiClient, requireRecord } from './centralApiClient';
import { keepingText } from './testing/keepingText';
import { CentralApiError, isTerminalNotFound } from './centralApiError';

const device = { deviceId: '0123456789abcdef0123456789abcdef', installationId: 'fedcba9876543210fedcba9876543210', createdAt: '2026-01-01 00:00:00' };

let erp: FakeErp;
let client: CentralApiClient;

async function signedIn(): Promise<CentralApiClient> {
  await client.login(OPERATOR.email, OPERATOR.password);
  return client;
}

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error('expected a failure');
    },
    (failure: unknown) => failure,
  );
}

beforeEach(async () => {
  erp = await startFakeErp();
  client = new CentralApiClient(erp.baseUrl, device);
});

afterEach(async () => {
  await erp.close();
});

describe('request headers and credentials', () => {
  it('sends the device headers on every request, the token once held, and the session cookie', async () => {
    await signedIn();
    await client.companies();
    await client.selectContext('company-1', 'unit-1');

    const [login] = erp.requestsTo('POST', '/auth/login');
    expect(login.headers).toMatchObject({
      'content-type': 'application/json',
      'x-device-id': device.deviceId,
      'x-device-name': 'TORVIN PDV Desktop',
      'x-client-type': 'pdv-desktop',
      origin: 'http://localhost:5173',
    });
    expect(login.headers.authorization).toBeUndefined();
    expect(login.headers['cache-control']).toBeUndefined();

    const [companies] = erp.requestsTo('GET', '/companies');
    expect(companies.headers).toMatchObject({
      'content-type': 'application/json',
      'cache-control': 'no-cache',
      authorization: expect.stringMatching(/^Bearer access-/),
    });
    expect(companies.headers.cookie).toMatch(/pdv_refresh=/);

    const [select] = erp.requestsTo('POST', '/context/select');
    expect(select.headers['cache-control']).toBeUndefined();
    expect(select.body).toBe('{"companyId":"company-1","businessUnitId":"unit-1"}');
  });

  it('holds the token in memory only', async () => {
    await signedIn();
    expect(client.authenticated).toBe(true);
    expect(JSON.stringify(window.localStorage)).not.toContain('access-');
    expect(document.cookie).not.toContain('access-');
    expect(new CentralApiClient(erp.baseUrl, device).authenticated).toBe(false);
  });

  it('keeps the base address as given and setBaseUrl drops one trailing slash', () => {
    expect(new CentralApiClient('http://erp.test/api/', device).baseUrl).toBe('http://erp.test/api/');
    client.setBaseUrl('http://erp.test/api/');
    expect(client.baseUrl).toBe('http://erp.test/api');
    client.setBaseUrl('http://erp.test/api//');
    expect(client.baseUrl).toBe('http://erp.test/api/');
  });

  it('drops the token when the address changes, and keeps it when it does not', async () => {
    await signedIn();
    client.setBaseUrl(`${erp.baseUrl}/`);
    expect(client.authenticated).toBe(true);
    client.setBaseUrl('http://other.test/api');
    expect(client.authenticated).toBe(false);
    client.setBaseUrl(erp.baseUrl);
    await client.companies().catch(() => undefined);
    expect(erp.requestsTo('GET', '/companies')[0].headers.authorization).toBeUndefined();
  });
});

describe('answers', () => {
  it.each([
    ['a message list', { status: 400, body: { message: ['quantidade inválida', 'preço inválido'] } }, 'quantidade inválida, preço inválido', 400],
    ['an empty message', { status: 422, body: { message: '' } }, '', 422],
    ['a 502 with an HTML page', { status: 502, text: '<html><body>Bad gateway</body></html>' }, 'API indisponível (502)', 502],
    ['a body without message', { status: 500, body: { error: 'x' } }, 'API indisponível (500)', 500],
    ['a null message', { status: 409, body: { message: null } }, 'API indisponível (409)', 409],
  ])('%s', async (_name, answer, message, status) => {
    await signedIn();
    erp.script('GET', '/companies', answer);
    const failure = await failureOf(client.companies());
    expect(failure).toBeInstanceOf(CentralApiError);
    expect(failure).toMatchObject({ name: 'CentralApiError', message, status, path: '/companies' });
  });

  it('a 200 with an HTML body is an unreadable answer', async () => {
    await signedIn();
    erp.script('GET', '/companies', { status: 200, text: '<!doctype html><p>portal</p>' });
    const failure = await failureOf(client.companies());
    expect(failure).not.toBeInstanceOf(CentralApiError);
    expect((failure as Error).message).toBe('A API retornou uma resposta inválida');
    expect(client.authenticated).toBe(true);
  });

  it.each([
    ['a sale whose number is an object', '/pos/sales/sale-1', { id: 'sale-1', number: { value: '1001' }, status: 'DRAFT', items: [] }, (c: CentralApiClient) => c.sale('sale-1')],
    ['a list holding one sale without items', '/pos/sales', [{ id: 'sale-1', status: 'DRAFT', items: [] }, { id: 'sale-2', status: 'DRAFT' }], (c: CentralApiClient) => c.sales('unit-1')],
    ['an open cash session whose status is a number', '/pos/cash-sessions/current/terminal-1', { id: 'cash-1', status: 1 }, (c: CentralApiClient) => c.currentCash('terminal-1')],
    ['companies that are no list', '/companies', { items: [] }, (c: CentralApiClient) => c.companies()],
  ])('a 200 with %s fails as an unreadable answer does', async (_name, path, body, call) => {
    await signedIn();
    erp.script('GET', path, { body });
    const failure = await failureOf(call(client));
    expect(failure).not.toBeInstanceOf(CentralApiError);
    expect((failure as Error).message).toBe('A API retornou uma resposta inválida');
    expect(client.authenticated).toBe(true);
  });

  it.each([
    ['a 200 with an empty body', { status: 200, text: '' }],
    ['a 204', { status: 204 }],
  ])('%s gives null', async (_name, answer) => {
    await signedIn();
    erp.script('GET', '/pos/sales/sale-1', answer);
    await expect(client.sale('sale-1')).resolves.toBeNull();
  });

  it.each([
    ['the sign-in', 'POST', '/auth/login', (c: CentralApiClient) => c.login(OPERATOR.email, OPERATOR.password)],
    ['the renewal', 'POST', '/auth/refresh', (c: CentralApiClient) => c.refresh()],
  ])('an empty answer to %s, which no caller can go on without, fails with the client\'s message and leaves no token', async (_name, method, path, call) => {
    erp.script(method, path, { status: 204 });
    const failure = await failureOf(call(client));
    expect(failure).not.toBeInstanceOf(CentralApiError);
    expect((failure as Error).message).toBe('A API retornou uma resposta inválida');
    expect(client.authenticated).toBe(false);
  });

  it('requireRecord passes a record on and refuses an empty answer with the client\'s message', () => {
    const sale = { id: 'sale-1', status: 'DRAFT', items: [] };
    expect(requireRecord(sale)).toBe(sale);
    expect(() => requireRecord(null)).toThrow(new Error('A API retornou uma resposta inválida'));
  });

  it('a list answer that is not a list counts as empty where the caller expects so', async () => {
    await signedIn();
    erp.script('GET', '/pos/customers', { body: { items: [] } });
    erp.script('GET', '/pos/sellers/unit-1', { status: 204 });
    await expect(client.posCustomers()).resolves.toEqual([]);
    await expect(client.posSellers('unit-1')).resolves.toEqual([]);
  });

  it('passes a network failure on unchanged and keeps the token', async () => {
    await signedIn();
    erp.fail('unreachable');
    const failure = await failureOf(client.companies());
    expect(failure).not.toBeInstanceOf(CentralApiError);
    expect(failure).toBeInstanceOf(Error);
    expect(client.authenticated).toBe(true);
  });
});

describe('304 repeat', () => {
  it('repeats a GET answered 304 once with "?" and the time, and takes the second answer', async () => {
    await signedIn();
    const before = Date.now();
    erp.script('GET', '/companies', { status: 304 });
    await expect(client.companies()).resolves.toEqual([{ id: 'company-1', name: 'Loja Exemplo Ltda' }]);
    const [first, second] = erp.requestsTo('GET', '/companies');
    expect(first.path).toBe('/companies');
    const stamp = Number(/^\/companies\?_pdvRefresh=(\d+)$/.exec(second.path)?.[1]);
    expect(stamp).toBeGreaterThanOrEqual(before);
    expect(second.headers['x-device-id']).toBe(device.deviceId);
    expect(second.headers.authorization).toBe(first.headers.authorization);
  });

  it('appends with "&" when the path already holds a query', async () => {
    await signedIn();
    erp.script('GET', '/pos/sales', { status: 304 });
    await client.sales('unit-1');
    const [, second] = erp.requestsTo('GET', '/pos/sales');
    expect(second.path).toMatch(/^\/pos\/sales\?businessUnitId=unit-1&_pdvRefresh=\d+$/);
  });

  it('two 304s in a row fail with "API indisponível (304)"', async () => {
    await signedIn();
    erp.script('GET', '/companies', { status: 304 }, { status: 304 });
    const failure = await failureOf(client.companies());
    expect(failure).toMatchObject({ message: 'API indisponível (304)', status: 304, path: '/companies' });
    expect(erp.requestsTo('GET', '/companies')).toHaveLength(2);
  });

  it('does not repeat a POST answered 304', async () => {
    await signedIn();
    erp.script('POST', '/context/select', { status: 304 });
    await expect(client.selectContext('c', 'u')).rejects.toMatchObject({ status: 304 });
    expect(erp.requestsTo('POST', '/context/select')).toHaveLength(1);
  });
});

describe('token renewal', () => {
  it('a 401 renews the token from the session cookie and repeats the call once', async () => {
    await signedIn();
    const [login] = erp.requestsTo('POST', '/auth/login');
    erp.expireTokens();
    await expect(client.companies()).resolves.toHaveLength(1);
    const [refresh] = erp.requestsTo('POST', '/auth/refresh');
    expect(refresh.body).toBe('{}');
    expect(refresh.headers.cookie).toMatch(/pdv_refresh=/);
    const [expired, repeated] = erp.requestsTo('GET', '/companies');
    expect(expired.headers.authorization).toBeDefined();
    expect(repeated.headers.authorization).not.toBe(expired.headers.authorization);
    expect(login.headers.authorization).toBeUndefined();
  });

  it('a 401 on login starts no renewal and leaves no token', async () => {
    const failure = await failureOf(client.login(OPERATOR.email, 'errada'));
    expect(failure).toMatchObject({ message: 'Credenciais inválidas', status: 401, path: '/auth/login' });
    erp.script('POST', '/auth/login', { status: 401 });
    await expect(client.login(OPERATOR.email, OPERATOR.password)).rejects.toMatchObject({ message: 'API indisponível (401)' });
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(0);
    expect(client.authenticated).toBe(false);
  });

  it('two requests answered 401 at the same moment share one renewal, then repeat once each', async () => {
    await signedIn();
    erp.expireTokens();
    erp.script('POST', '/auth/refresh', { passThrough: true, delayMs: 150 });
    const [companies, units] = await Promise.all([client.companies(), client.businessUnits()]);
    expect(companies).toHaveLength(1);
    expect(units).toHaveLength(1);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
    expect(erp.requestsTo('GET', '/companies')).toHaveLength(2);
    expect(erp.requestsTo('GET', '/business-units')).toHaveLength(2);
  });

  it('callers of refresh share one renewal and its answer', async () => {
    await signedIn();
    erp.script('POST', '/auth/refresh', { passThrough: true, delayMs: 50 });
    const [a, b] = await Promise.all([client.refresh(), client.refresh()]);
    expect(a).toBe(b);
    expect(a.user.email).toBe(OPERATOR.email);
    await client.refresh();
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(2);
  });

  it('a failed renewal fails the call with the renewal error and drops the token', async () => {
    await signedIn();
    erp.expireTokens();
    erp.script('POST', '/auth/refresh', { status: 401, body: { message: 'Sessão encerrada' } });
    const failure = await failureOf(client.companies());
    expect(failure).toMatchObject({ message: 'Sessão encerrada', status: 401, path: '/auth/refresh' });
    expect(client.authenticated).toBe(false);
    expect(erp.requestsTo('GET', '/companies')).toHaveLength(1);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
  });

  it('a renewal that fails on the network drops the token too', async () => {
    await signedIn();
    erp.expireTokens();
    erp.script('POST', '/auth/refresh', { drop: true });
    await expect(client.companies()).rejects.toBeInstanceOf(Error);
    expect(client.authenticated).toBe(false);
  });

  it('a 401 again on the repeated call fails with status 401 and drops the token', async () => {
    await signedIn();
    erp.script('GET', '/companies', { status: 401, body: { message: 'Sessão expirada' } }, { status: 401 });
    const failure = await failureOf(client.companies());
    expect(failure).toMatchObject({ message: 'API indisponível (401)', status: 401, path: '/companies' });
    expect(client.authenticated).toBe(false);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
  });
});

describe('logout', () => {
  it('sends nothing without a token', async () => {
    await client.logout();
    expect(erp.requestsTo('POST', '/auth/logout')).toHaveLength(0);
  });

  it('drops the token after the server confirms, and the session cookie no longer renews', async () => {
    await signedIn();
    await client.logout();
    const [logout] = erp.requestsTo('POST', '/auth/logout');
    expect(logout.body).toBe('');
    expect(client.authenticated).toBe(false);
    await expect(client.refresh()).rejects.toMatchObject({ status: 401, path: '/auth/refresh' });
  });

  it.each([
    ['answered 500', { status: 500 }],
    ['dropped', { drop: true }],
  ])('forgets the token when the logout is %s', async (_case, answer) => {
    await signedIn();
    erp.script('POST', '/auth/logout', answer);
    await expect(client.logout()).rejects.toBeDefined();
    expect(client.authenticated).toBe(false);
  });

  it('a 401 on logout renews the token and repeats the logout once', async () => {
    await signedIn();
    erp.expireTokens();
    await client.logout();
    expect(erp.requestsTo('POST', '/auth/logout')).toHaveLength(2);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
    expect(client.authenticated).toBe(false);
  });
});

describe('health', () => {
  it.each([
    [{ status: 200, body: { status: 'ok' } }, true],
    [{ status: 204 }, true],
    [{ status: 500 }, false],
    [{ status: 503, text: '<html>down</html>' }, false],
  ])('%o gives %s', async (answer, healthy) => {
    erp.script('GET', '/health', answer);
    await expect(client.health()).resolves.toBe(healthy);
  });

  it('is a plain request: no device headers, no token, no cookie', async () => {
    await signedIn();
    await client.health();
    const [health] = erp.requestsTo('GET', '/health');
    expect(health.headers['x-device-id']).toBeUndefined();
    expect(health.headers.authorization).toBeUndefined();
    expect(health.headers.cookie).toBeUndefined();
    expect(client.authenticated).toBe(true);
  });

  it('gives false when the server is unreachable or slower than 3 s', async () => {
    erp.fail('unreachable');
    await expect(client.health()).resolves.toBe(false);
    erp.fail(null);
    erp.script('GET', '/health', { delayMs: 3400, body: { status: 'ok' } });
    await expect(client.health()).resolves.toBe(false);
  });
});

describe('path parameters', () => {
  it('are percent-encoded, so an id cannot change the path', async () => {
    await signedIn();
    const failure = await failureOf(client.sale('../../companies?x=1#y'));
    const [asked] = erp.requests.filter((request) => request.pathname.startsWith('/pos/sales/'));
    expect(asked.pathname).toBe('/pos/sales/..%2F..%2Fcompanies%3Fx%3D1%23y');
    expect(failure).toMatchObject({ status: 404, message: 'Venda não encontrada', path: '/pos/sales/..%2F..%2Fcompanies%3Fx%3D1%23y' });
    await client.searchPosProducts('café & pão', 'unit 1&x=2');
    const [search] = erp.requestsTo('GET', '/pos/products/search');
    expect(search.query.get('query')).toBe('café & pão');
    expect(search.query.get('businessUnitId')).toBe('unit 1&x=2');
    expect([...search.query.keys()]).toEqual(['query', 'businessUnitId']);
  });

  it('isTerminalNotFound recognises the ERP forgetting the terminal', async () => {
    await signedIn();
    erp.fail('terminalNotFound');
    const failure = await failureOf(client.syncBootstrap(TERMINAL_ID, keepingText));
    expect(isTerminalNotFound(failure)).toBe(true);
    expect(isTerminalNotFound(new CentralApiError('Terminal não encontrado', 400, '/x'))).toBe(false);
    expect(isTerminalNotFound(new CentralApiError('TERMINAL NÃO ENCONTRADO no ERP', 404, '/x'))).toBe(true);
    expect(isTerminalNotFound(new Error('Terminal não encontrado'))).toBe(false);
  });
});

describe('the snapshot, fetched by whoever keeps its body', () => {
  const path = `/sync/bootstrap/${TERMINAL_ID}`;

  it('hands the body back as the ERP sent it, unparsed, with the request pipeline of every call', async () => {
    await signedIn();
    const text = '{"terminalId":"terminal-1","products":[],"price":1.50}';
    erp.script('GET', path, { status: 401 }, { status: 304 }, { status: 200, text });
    await expect(client.syncBootstrap(TERMINAL_ID, keepingText)).resolves.toBe(text);
    const asked = erp.requestsTo('GET', path);
    expect(asked[0].headers['x-device-id']).toBe(device.deviceId);
    expect(asked.some((request) => request.query.has('_pdvRefresh'))).toBe(true);
    expect(asked).toHaveLength(3);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
  });

  it.each([
    ['an empty body is null', { status: 200, text: '' }, null],
    ['a body that is no JSON passes unread, for the catalogue to refuse', { status: 200, text: '<html>' }, '<html>'],
  ])('%s', async (_case, answer, expected) => {
    await signedIn();
    erp.script('GET', path, answer);
    await expect(client.syncBootstrap(TERMINAL_ID, keepingText)).resolves.toBe(expected);
  });

  it('a refusal fails with the ERP\'s message and status, as the parsed call does', async () => {
    await signedIn();
    erp.fail('terminalNotFound');
    const failure = await failureOf(client.syncBootstrap(TERMINAL_ID, keepingText));
    expect(isTerminalNotFound(failure)).toBe(true);
    expect(failure).toMatchObject({ status: 404, path });
  });

  it('a fetcher of its own keeps the body, and the pipeline reads only the statuses and the refusals', async () => {
    await signedIn();
    const seen: { url: string; authorization: unknown; cache: unknown }[] = [];
    const answers = [{ status: 401, text: '' }, { status: 304, text: '' }, { status: 200, body: 'kept' }];
    const kept = client.syncBootstrap(TERMINAL_ID, async (url, init) => {
      seen.push({ url, authorization: new Headers(init.headers).get('authorization'), cache: init.cache });
      return answers.shift() ?? { status: 500, text: '' };
    });
    await expect(kept).resolves.toBe('kept');
    expect(seen.map((asked) => asked.url.replace(/_pdvRefresh=\d+/, '_pdvRefresh=N'))).toEqual([
      `${erp.baseUrl}${path}`,
      `${erp.baseUrl}${path}`,
      `${erp.baseUrl}${path}?_pdvRefresh=N`,
    ]);
    expect(seen[2].cache).toBe('reload');
    expect(seen.every((asked) => typeof asked.authorization === 'string')).toBe(true);
    const refused = await failureOf(
      client.syncBootstrap(TERMINAL_ID, async () => ({ status: 503, text: '{"message":"Em manutenção"}' })),
    );
    expect(refused).toMatchObject({ message: 'Em manutenção', status: 503, path });
  });
});
