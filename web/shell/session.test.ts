// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// Sign-in, the stored session and sign-out against the fake ERP over real
// HTTP and the browser-storage store.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { signIn, signOut, signOutFromScreen } from './session';
import { applyChange } from './shellState';
import { makeTestContext, seedLocalStore, type TestContext } from './testing/shellTestContext';

let erp: FakeErp;
let context: TestContext;

beforeEach(async () => {
  erp = await startFakeErp();
  await seedLocalStore('http://localhost:3001/api');
  context = makeTestContext();
  await boot(context);
});
afterEach(async () => {
  await erp.close();
});

describe('signIn', () => {
  it('stores the address trimmed, signs in, stores the session and goes to activation', async () => {
    await signIn(context, OPERATOR.email, OPERATOR.password, `  ${erp.baseUrl}/  `);
    expect(context.current.error).toBe('');
    expect(context.current.screen).toBe('SETUP');
    expect(context.current.connectivity).toBe('ONLINE');
    expect(context.current.units[0].terminals).toHaveLength(2);
    const stored = await localStore.loadBootstrap();
    expect(stored.configuration.apiBaseUrl).toBe(erp.baseUrl);
    expect(stored.session).toMatchObject({ tenantId: 'tenant-1', userId: 'user-1', userName: 'Ana Operadora' });
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry).toMatchObject({ level: 'INFO', category: 'session', message: 'Login online concluído' });
  });

  it.each([
    ['a wrong password', 'errada', () => erp.baseUrl, 'Credenciais inválidas'],
    ['an empty address', OPERATOR.password, () => '   ', 'Informe a URL da API central'],
  ])('%s stays on the sign-in screen with the text, logged', async (_case, password, address, text) => {
    await signIn(context, OPERATOR.email, password, address());
    expect(context.current.screen).toBe('LOGIN');
    expect(context.current.error).toBe(text);
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry).toMatchObject({ level: 'ERROR', category: 'session', message: text });
  });

  it('keeps a new address stored when the password is then refused', async () => {
    await signIn(context, OPERATOR.email, 'errada', erp.baseUrl);
    expect((await localStore.loadBootstrap()).configuration.apiBaseUrl).toBe(erp.baseUrl);
    expect(context.holders.apiClient?.baseUrl).toBe(erp.baseUrl);
  });

  it('refuses a user without a tenant after the ERP accepted the password, storing no session', async () => {
    erp.state.users[0].tenantId = '';
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    expect(context.current.error).toBe('PDV exige usuário vinculado a uma organização');
    expect(context.current.screen).toBe('LOGIN');
    expect((await localStore.loadBootstrap()).session ?? null).toBeNull();
    expect(context.holders.apiClient?.authenticated).toBe(false);
  });

  it('without a client reports the incomplete start', async () => {
    context.holders.apiClient = undefined;
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    expect(context.current.error).toBe('Inicialização local incompleta');
  });
});

describe('signOut', () => {
  it.each([
    ['answers', null],
    ['cannot be reached', 'unreachable' as const],
  ])('while the ERP %s: the token is gone, the session removed, the sign-in shown', async (_case, failure) => {
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    expect(context.holders.apiClient?.authenticated).toBe(true);
    applyChange(context, { settingsOpen: true });
    erp.fail(failure);
    await signOut(context);
    expect(context.holders.apiClient?.authenticated).toBe(false);
    expect((await localStore.loadBootstrap()).session ?? null).toBeNull();
    expect(context.current).toMatchObject({ screen: 'LOGIN', user: undefined, settingsOpen: false });
  });

  it('a token dropped at sign-out is not carried to the next address typed', async () => {
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    erp.script('POST', '/auth/logout', { status: 500 });
    await signOut(context);
    const other = await startFakeErp();
    try {
      await signIn(context, 'outro@torvin.test', 'x', other.baseUrl);
      for (const request of other.requests) expect(request.headers.authorization).toBeUndefined();
    } finally {
      await other.close();
    }
  });

  it('a failing removal of the stored session passes to the caller and leaves the screen, its text on the error bar', async () => {
    await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    context.store = { ...localStore, clearLocalSession: () => Promise.reject(new Error('disco cheio')) };
    await expect(signOut(context)).rejects.toThrow(new Error('disco cheio'));
    expect(context.current.screen).toBe('SETUP');
    await signOutFromScreen(context);
    expect(context.current).toMatchObject({ screen: 'SETUP', error: 'disco cheio' });
  });
});
