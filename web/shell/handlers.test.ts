// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The shell's handlers against the fake ERP over real HTTP and the
// browser-storage store: the health check, full screen, the update download,
// the device centre's open, save and retry, and the central printer profile.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { SnapshotHeader } from '../native/snapshotRecords';
import type { DeviceSet } from '../devices/ports';
import { createSimulatedDeviceSet } from '../devices/deviceSet';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { boot } from './boot';
import { openDeviceCenter, reprocessEvent, saveSettings } from './deviceCenterHandlers';
import { downloadUpdate, healthCheck, toggleFullscreen } from './health';
import { signIn } from './session';
import { adoptPrinterProfile } from './sharedOperations';
import { applyChange } from './shellState';
import { makeTestContext, seedLocalStore, type TestContext } from './testing/shellTestContext';

let erp: FakeErp;
let context: TestContext;

beforeEach(async () => {
  erp = await startFakeErp();
  await seedLocalStore(erp.baseUrl, { terminal: true });
  context = makeTestContext();
  await boot(context);
  erp.state.businessUnits[0].terminals[0].deviceId = context.current.bootstrapResult?.device.deviceId ?? null;
  await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
});
afterEach(async () => {
  await erp.close();
});

describe('healthCheck', () => {
  it('sets the connectivity, the counters and the six device records', async () => {
    applyChange(context, { connectivity: 'OFFLINE', sync: { pending: 9, failed: 9, deadLetter: 9 } });
    await healthCheck(context);
    expect(context.current.connectivity).toBe('ONLINE');
    expect(context.current.sync).toMatchObject({ pending: 0, failed: 0, deadLetter: 0 });
    expect(context.current.deviceHealth).toHaveLength(6);
  });

  it('an ERP health slower than 3000 ms is offline', async () => {
    erp.script('GET', '/health', { delayMs: 3500, status: 200 });
    await healthCheck(context);
    expect(context.current.connectivity).toBe('OFFLINE');
  });

  it('a check asked while one runs does nothing', async () => {
    erp.script('GET', '/health', { delayMs: 300, status: 200 });
    const running = healthCheck(context);
    await healthCheck(context);
    await running;
    expect(erp.requestsTo('GET', '/health')).toHaveLength(1);
    expect(context.holders.healthInFlight).toBe(false);
  });

  it('a failing port health sets its text while the ERP state and counters still update', async () => {
    const devices: DeviceSet = createSimulatedDeviceSet();
    devices.scale = { ...devices.scale, health: () => Promise.reject(new Error('Balança travou')) };
    applyChange(context, { devices, connectivity: 'OFFLINE' });
    await healthCheck(context);
    expect(context.current.error).toBe('Balança travou');
    expect(context.current.connectivity).toBe('ONLINE');
  });
});

describe('full screen and update download', () => {
  it('F11 twice returns to full screen; a refused switch changes nothing', async () => {
    const asked: boolean[] = [];
    context.store = { ...localStore, setFullscreen: async (on) => void asked.push(on) };
    await toggleFullscreen(context);
    expect(context.current.isFullscreen).toBe(false);
    await toggleFullscreen(context);
    expect(context.current.isFullscreen).toBe(true);
    expect(asked).toEqual([false, true]);
    context.store = { ...localStore, setFullscreen: () => Promise.reject(new Error('janela ocupada')) };
    await toggleFullscreen(context);
    expect(context.current.isFullscreen).toBe(true);
  });

  it('a download address the host refuses leaves full screen and names the address, version and reason', async () => {
    context.store = { ...localStore, setFullscreen: async () => {}, openDownloadsPage: () => Promise.reject(new Error('Endereço de download não permitido')) };
    applyChange(context, { updateResult: { currentVersion: '0.1.30', status: 'AVAILABLE', availableVersion: '0.2.0', downloadUrl: 'http://x.test/downloads' } });
    await downloadUpdate(context);
    expect(context.current.isFullscreen).toBe(false);
    expect(context.current.notice).toBe(
      'Abra http://x.test/downloads no navegador para baixar a versão 0.2.0. (Endereço de download não permitido)',
    );
  });
});

describe('device centre handlers', () => {
  it('opens at once and loads the logs and the failed events; a failure keeps it open with its text', async () => {
    await openDeviceCenter(context);
    expect(context.current.settingsOpen).toBe(true);
    expect(context.current.logs.length).toBeGreaterThan(0);
    applyChange(context, { settingsOpen: false });
    context.store = { ...localStore, listLocalLogs: () => Promise.reject(new Error('')) };
    await openDeviceCenter(context);
    expect(context.current.settingsOpen).toBe(true);
    expect(context.current.error).toBe('Falha ao carregar diagnósticos');
  });

  it('a save re-points the client, rebuilds the devices and closes the panel; a refused save changes nothing', async () => {
    const before = context.current.devices;
    const configuration = { ...context.current.bootstrapResult!.configuration, printerMode: 'DISABLED' };
    applyChange(context, { settingsOpen: true });
    const refusing = { ...localStore, saveTerminalConfiguration: () => Promise.reject(new Error('Pagamento Payer não conciliado')) };
    context.store = refusing;
    await expect(saveSettings(context, configuration)).rejects.toThrow(new Error('Pagamento Payer não conciliado'));
    expect(context.current.devices).toBe(before);
    expect(context.current.settingsOpen).toBe(true);
    context.store = localStore;
    await saveSettings(context, configuration);
    expect(context.current.devices).not.toBe(before);
    expect(context.current).toMatchObject({ settingsOpen: false, notice: 'Configurações locais atualizadas.' });
    expect(context.current.bootstrapResult?.configuration.printerMode).toBe('DISABLED');
    expect((await localStore.loadBootstrap()).configuration.printerMode).toBe('DISABLED');
  });

  it.each([
    ['without the permission', [], 'ONLINE', 'Seu perfil não permite reprocessar eventos de sincronização.'],
    ['offline', ['sync.reprocess'], 'OFFLINE', 'O reprocessamento manual precisa ser autorizado pelo servidor.'],
  ] as const)('a retry %s is refused before the ERP is asked', async (_case, permissions, connectivity, text) => {
    applyChange(context, { snapshot: { ...context.current.snapshot!, permissions: [...permissions] }, connectivity });
    await reprocessEvent(context, 'event-1');
    expect(context.current.error).toBe(text);
    expect(erp.state.sync.reprocessed).toEqual([]);
  });

  it('a retry the ERP authorises puts the event back and reloads the lists', async () => {
    await reprocessEvent(context, 'event/1');
    expect(erp.state.sync.reprocessed).toEqual(['event/1']);
    expect(context.current.notice).toBe('Evento liberado para uma nova tentativa.');
  });
});

describe('adoptPrinterProfile', () => {
  const withProfile = (terminal: Record<string, unknown>): SnapshotHeader =>
    ({ ...context.current.snapshot!, context: { ...context.current.snapshot!.context, terminal } });

  it('a profile matching the six printer fields saves nothing and logs nothing', async () => {
    const configuration = context.current.bootstrapResult!.configuration;
    const logs = (await localStore.listLocalLogs(100)).length;
    const devices = context.current.devices;
    const same = withProfile({
      printerProfileManaged: true,
      printerMode: configuration.printerMode,
      printerName: configuration.printerName,
      printerWidth: configuration.printerWidth,
      autoPrintNonFiscal: configuration.autoPrintNonFiscal,
      autoPrintFiscal: configuration.autoPrintFiscal,
      printCopies: configuration.printCopies,
    });
    expect(await adoptPrinterProfile(context, configuration, same)).toBe(configuration);
    expect((await localStore.listLocalLogs(100)).length).toBe(logs);
    expect(context.current.devices).toBe(devices);
  });

  it('a managed profile that changes the printer is saved, rebuilds the devices and is logged', async () => {
    const configuration = context.current.bootstrapResult!.configuration;
    const merged = await adoptPrinterProfile(context, configuration, withProfile({ printerProfileManaged: true, printerWidth: 58 }));
    expect(merged.printerWidth).toBe(58);
    expect((await localStore.loadBootstrap()).configuration.printerWidth).toBe(58);
    expect(context.current.bootstrapResult?.configuration.printerWidth).toBe(58);
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry.message).toBe('Perfil central de impressão aplicado');
    expect(JSON.parse(entry.contextJson ?? '{}')).toMatchObject({ terminalId: 'terminal-1', printerWidth: 58 });
  });
});
