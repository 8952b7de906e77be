// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// A sign-out the local store refuses, from each screen that offers one
// outside the device centre, against the fake ERP over real HTTP and the
// browser-storage store: the screen stays and says why.

import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { createSimulatedDeviceSet } from '../devices/deviceSet';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { App } from './App';
import { seedLocalStore, storedSession } from './testing/shellTestContext';

let erp: FakeErp;

beforeEach(async () => {
  erp = await startFakeErp();
});
afterEach(async () => {
  cleanup();
  await erp.close();
  window.localStorage.clear();
});

/** A stored session the ERP's cookie renews, with the terminal in the state the screen needs. */
async function storedFor(where: 'WORKSPACE' | 'SETUP' | 'RECOVERY'): Promise<void> {
  await seedLocalStore(erp.baseUrl, { terminal: where !== 'SETUP', session: storedSession(new Date(Date.now() + 3600_000).toISOString()) });
  const device = (await localStore.loadBootstrap()).device;
  await new CentralApiClient(erp.baseUrl, device).login(OPERATOR.email, OPERATOR.password);
  erp.state.businessUnits[0].terminals[0].deviceId = where === 'RECOVERY' ? 'another-device' : device.deviceId;
  if (where === 'RECOVERY') {
    const at = new Date().toISOString();
    await localStore.enqueueSyncEvent({
      eventId: 'event-1', aggregateId: 'cash-1', aggregateType: 'CashSession', eventType: 'CASH_OPENED', payload: {},
      tenantId: 'tenant-1', companyId: 'company-1', businessUnitId: 'unit-1', terminalId: 'terminal-1', userId: 'user-1',
      deviceId: device.deviceId, occurredAt: at, createdAt: at, idempotencyKey: 'key-1',
    });
  }
}

describe('a sign-out the local store refuses', () => {
  it.each([
    ['the header', 'WORKSPACE', 'Sair', 'API online'],
    ['the activation screen', 'SETUP', 'Trocar usuário', 'Trocar usuário'],
    ['the recovery screen', 'RECOVERY', 'Voltar ao login', 'Voltar ao login'],
  ] as const)('from %s shows the refusal and keeps the screen', async (_name, where, button, shown) => {
    await storedFor(where);
    const store = { ...localStore, clearLocalSession: () => Promise.reject(new Error('Banco local bloqueado')) };
    render(
      <App
        services={{ store, makeDevices: () => createSimulatedDeviceSet(), makeUpdateChecker: () => ({ check: async () => ({ currentVersion: '0.1.30', status: 'CURRENT' }) }), reload: () => {} }}
      />,
    );
    await screen.findByText(shown, { exact: false });
    await userEvent.setup().click(screen.getByRole('button', { name: button }));
    expect(await screen.findByText('Banco local bloqueado')).toBeDefined();
    expect(screen.getByRole('button', { name: button })).toBeDefined();
    expect(screen.queryByRole('heading', { name: 'Entrar no terminal' })).toBeNull();
  });
});
