// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The renewal of the stored session at boot when the ERP answers but the
// terminal cannot keep what it answered, against the fake ERP over real HTTP
// and the browser-storage store.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { NO_TENANT_ERROR } from './session';
import { makeTestContext, seedLocalStore, storedSession } from './testing/shellTestContext';

let erp: FakeErp;
const future = () => new Date(Date.now() + 3600_000).toISOString();

beforeEach(async () => {
  erp = await startFakeErp();
  await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(future()) });
  // Signed in once outside the shell, so the window holds the ERP's renewal cookie.
  const device = (await localStore.loadBootstrap()).device;
  await new CentralApiClient(erp.baseUrl, device).login(OPERATOR.email, OPERATOR.password);
  erp.state.businessUnits[0].terminals[0].deviceId = device.deviceId;
});
afterEach(async () => {
  await erp.close();
});

describe('the renewal at boot', () => {
  it('an operator renewed without an organisation is not kept: no token, the sign-in screen with the reason', async () => {
    erp.state.users[0].tenantId = '';
    const context = makeTestContext();
    await boot(context);
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
    expect(context.current).toMatchObject({ screen: 'LOGIN', error: NO_TENANT_ERROR, user: undefined });
    expect(context.holders.apiClient?.authenticated).toBe(false);
    // The session stored before stays as it was: nothing of the refused operator is written.
    expect((await localStore.loadBootstrap()).session?.tenantId).toBe('tenant-1');
  });

  it('a session the local store fails to keep still starts offline with the stored operator, the failure not shown', async () => {
    const context = makeTestContext({ store: { ...localStore, saveLocalSession: () => Promise.reject(new Error('disco cheio')) } });
    await boot(context);
    expect(context.current).toMatchObject({ screen: 'WORKSPACE', connectivity: 'OFFLINE', error: '', user: { id: 'user-1', tenantId: 'tenant-1' } });
  });
});
