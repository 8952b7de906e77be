// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The entry after an accepted operator, reached from both doors (a renewed
// stored session at boot, a sign-in), against the fake ERP over real HTTP and
// the browser-storage store.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR, snapshotOf } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { saveSettings } from './deviceCenterHandlers';
import { signIn } from './session';
import { makeTestContext, seedLocalStore, storedSession, storedSnapshotOf, type TestContext } from './testing/shellTestContext';

let erp: FakeErp;
const future = () => new Date(Date.now() + 3600_000).toISOString();

beforeEach(async () => {
  erp = await startFakeErp();
});
afterEach(async () => {
  await erp.close();
});

/** The stored terminal bound to this device, with the renewal cookie when the door is the boot's. */
async function boundTerminal(withSession: boolean): Promise<void> {
  await seedLocalStore(erp.baseUrl, { terminal: true, ...(withSession ? { session: storedSession(future()) } : {}) });
  const device = (await localStore.loadBootstrap()).device;
  erp.state.businessUnits[0].terminals[0].deviceId = device.deviceId;
  if (withSession) await new CentralApiClient(erp.baseUrl, device).login(OPERATOR.email, OPERATOR.password);
}

const doors: [string, (context: TestContext) => Promise<void>][] = [
  ['a renewed session at boot', (context) => boot(context)],
  [
    'a sign-in',
    async (context) => {
      await boot(context);
      await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
    },
  ],
];

describe('the entry after an accepted operator', () => {
  it.each(doors)('through %s, the central printer profile goes onto settings saved during the download', async (door, enter) => {
    await boundTerminal(door.includes('boot'));
    let answerSnapshot = () => undefined as void;
    const snapshot = snapshotOf(erp.state, 'terminal-1')!;
    erp.script('GET', '/sync/bootstrap/terminal-1', {
      heldUntil: new Promise<void>((resolve) => (answerSnapshot = resolve)),
      body: { ...snapshot, context: { ...snapshot.context, terminal: { ...snapshot.context.terminal, printerProfileManaged: true, printerWidth: 58 } } },
    });
    const context = makeTestContext();
    const entering = enter(context);
    await expect.poll(() => erp.requestsTo('GET', '/sync/bootstrap/terminal-1').length).toBe(1);
    const held = context.current.bootstrapResult!.configuration;
    await saveSettings(context, { ...held, touchMode: !held.touchMode });
    answerSnapshot();
    await entering;

    expect(context.current).toMatchObject({ screen: 'WORKSPACE', error: '' });
    const stored = (await localStore.loadBootstrap()).configuration;
    expect(stored).toMatchObject({ touchMode: !held.touchMode, printerWidth: 58 });
    expect(context.current.bootstrapResult?.configuration).toEqual(stored);
  });

  it.each(doors)('through %s, a bound terminal opens the workspace with its fresh snapshot stored and in use', async (door, enter) => {
    await boundTerminal(door.includes('boot'));
    const context = makeTestContext();
    await enter(context);
    expect(context.current).toMatchObject({ screen: 'WORKSPACE', connectivity: 'ONLINE' });
    expect(context.current.units).toHaveLength(1);
    const stored = storedSnapshotOf(await localStore.getSyncSnapshot());
    expect(stored?.generatedAt).toBe(context.current.snapshot?.generatedAt);
  });
});
