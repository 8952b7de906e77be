import { afterEach, describe, expect, it, vi } from 'vitest';
import { invokeChecked, invokeCommand, isNativeShell } from './hostBridge';
import { hostStore } from './hostStore';
import { text } from './recordChecks';
import { terminalConfiguration } from './testing/terminalConfiguration';

type Invoke = (command: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;

// The answers as the host writes them: every key present, absent values as null.
const configuration = terminalConfiguration({
  apiBaseUrl: 'http://127.0.0.1:3000/api/v1',
  ...{ companyId: null, companyName: null, businessUnitId: null, businessUnitName: null, configuredAt: null },
  ...{ terminalId: 'terminal-1', terminalName: 'Caixa 1', touchMode: true, autoFullscreen: true, openDrawerOnCash: true },
  ...{ tefMode: 'DISABLED', tefEndpoint: null, tefMerchantId: null, tefToken: null },
});
const sync = { pending: 1, failed: 0, deadLetter: 0, lastSyncedAt: null, lastAttemptAt: '2026-03-01T13:00:00.000Z' };
const bootstrap = {
  device: { deviceId: 'a'.repeat(32), installationId: 'b'.repeat(32), createdAt: '2026-03-01 12:00:00' },
  configuration,
  session: null,
  sync,
  databasePath: '/home/caixa/.local/share/pdv/pdv.db',
  native: true,
};
const syncEvent = {
  eventId: 'e1',
  aggregateId: 'sale-1',
  aggregateType: 'SALE',
  eventType: 'SALE_FINALIZED',
  payload: { total: '1.50' },
  tenantId: 't',
  companyId: 'c',
  businessUnitId: 'b',
  terminalId: 'terminal-1',
  userId: 'u',
  deviceId: 'd',
  occurredAt: '2026-03-01T13:00:00.000Z',
  createdAt: '2026-03-01T13:00:00.000Z',
  idempotencyKey: 'k',
  sequence: 7,
  attempts: 0,
  status: 'PENDING',
  lastError: null,
  lastAttemptAt: null,
  nextAttemptAt: null,
  conflictCode: null,
};
const log = { id: 3, level: 'INFO', category: 'sync', message: 'ok', contextJson: null, createdAt: '2026-03-01 13:00:00' };
const wellFormed: Record<string, unknown> = {
  bootstrap,
  reset_terminal_as_new: { archiveId: 'archive-1', previousTerminalId: null, eventsArchived: 2, resetAt: '2026-03-01T13:00:00.000Z' },
  enqueue_sync_event: 7,
  get_due_sync_events: [syncEvent],
  list_failed_sync_events: [],
  get_sync_snapshot: null,
  get_sync_status: sync,
  verify_administrative_pin: { id: 'manager-1', name: 'Gerente Maria' },
  list_local_logs: [log],
};

function installHost(answer: Invoke = async (command) => wellFormed[command] ?? null) {
  const invoke = vi.fn<Invoke>(answer);
  window.pdvHost = { invoke };
  return invoke;
}

afterEach(() => {
  delete window.pdvHost;
  window.localStorage.clear();
});

describe('host bridge', () => {
  it('is asked anew at every call', () => {
    expect(isNativeShell()).toBe(false);
    installHost();
    expect(isNativeShell()).toBe(true);
    delete window.pdvHost;
    expect(isNativeShell()).toBe(false);
  });

  it('passes command, arguments and options unchanged, and the refusal back as an Error of the host\'s exact text', async () => {
    const invoke = installHost(async (command) => {
      if (command === 'verify_administrative_pin') throw 'PIN inválido. Restam 4 tentativa(s)';
      return { ok: true };
    });
    await expect(invokeCommand('bootstrap')).resolves.toEqual({ ok: true });
    expect(invoke).toHaveBeenLastCalledWith('bootstrap', {}, undefined);
    await invokeCommand('x', { a: 1 }, { keepLongAnswer: true });
    expect(invoke).toHaveBeenLastCalledWith('x', { a: 1 }, { keepLongAnswer: true });
    const refusal: unknown = await hostStore.verifyAdministrativePin('00000000').catch((failure: unknown) => failure);
    expect(refusal).toBeInstanceOf(Error);
    expect((refusal as Error).message).toBe('PIN inválido. Restam 4 tentativa(s)');
    expect((refusal as Error).cause).toEqual({ command: 'verify_administrative_pin' });
  });

  it('passes a stand-in host\'s Error on as it is, and makes a refusal without a text an Error without one', async () => {
    const own = new Error('disco cheio');
    installHost(async () => Promise.reject(own));
    await expect(invokeCommand('x')).rejects.toBe(own);
    for (const refusal of ['', undefined, { code: 7 }]) {
      installHost(async () => Promise.reject(refusal));
      const failure: unknown = await invokeCommand('x').catch((caught: unknown) => caught);
      expect(failure).toBeInstanceOf(Error);
      expect((failure as Error).message).toBe('');
    }
  });

  it('refuses outside the host with an Error', async () => {
    await expect(invokeCommand('bootstrap')).rejects.toThrow(new Error('Comando disponível apenas no aplicativo instalado'));
  });
});

describe('the local store', () => {
  it('is chosen once, as the page loads: the host\'s store where the host\'s bridge is, the browser fallback otherwise', async () => {
    vi.resetModules();
    const browser = await import('./localStore');
    expect(browser.localStore).toBe((await import('./browserFallback')).browserFallback);
    expect((await browser.localStore.loadBootstrap()).native).toBe(false);

    vi.resetModules();
    const invoke = installHost();
    const native = await import('./localStore');
    expect(native.localStore).toBe((await import('./hostStore')).hostStore);
    await expect(native.localStore.loadBootstrap()).resolves.toEqual(bootstrap);
    expect(invoke).toHaveBeenCalledExactlyOnceWith('bootstrap', {}, undefined);
    delete window.pdvHost;
    await expect(native.localStore.loadBootstrap()).rejects.toThrow('Comando disponível apenas no aplicativo instalado');
  });
});

describe('the answers the page keeps', () => {
  it.each([
    ['bootstrap', () => hostStore.loadBootstrap(), bootstrap],
    ['a bootstrap with a stored session', () => hostStore.loadBootstrap(), { ...bootstrap, session: { tenantId: 't', userId: 'u', email: 'a@b', userName: 'Ana', accessExpiresAt: 'x', lastOnlineAt: null } }],
    ['sync status', () => hostStore.getSyncStatus(), sync],
    ['due events', () => hostStore.getDueSyncEvents(), [syncEvent]],
    ['logs', () => hostStore.listLocalLogs(), [log]],
    ['a sequence number', () => hostStore.enqueueSyncEvent(syncEvent), 7],
    ['a PIN approval', () => hostStore.verifyAdministrativePin('12345678'), { id: 'manager-1', name: 'Gerente Maria' }],
  ] as const)('%s passes as the host wrote it', async (_name, call, answer) => {
    installHost(async () => answer);
    await expect(call()).resolves.toEqual(answer);
  });

  it.each([
    ['bootstrap: nothing', () => hostStore.loadBootstrap(), null],
    ['bootstrap: without the configuration', () => hostStore.loadBootstrap(), { ...bootstrap, configuration: undefined }],
    ['bootstrap: a printer width given as text', () => hostStore.loadBootstrap(), { ...bootstrap, configuration: { ...configuration, printerWidth: '80' } }],
    ['bootstrap: a session without its user', () => hostStore.loadBootstrap(), { ...bootstrap, session: { tenantId: 't' } }],
    ['bootstrap: a device id that is a number', () => hostStore.loadBootstrap(), { ...bootstrap, device: { ...bootstrap.device, deviceId: 42 } }],
    ['sync status: counters as texts', () => hostStore.getSyncStatus(), { ...sync, pending: '1' }],
    ['sync status: a list', () => hostStore.getSyncStatus(), [sync]],
    ['due events: an object instead of a list', () => hostStore.getDueSyncEvents(), { events: [syncEvent] }],
    ['due events: an event without its id', () => hostStore.getDueSyncEvents(), [{ ...syncEvent, eventId: null }]],
    ['failed events: a sequence given as text', () => hostStore.listFailedSyncEvents(), [{ ...syncEvent, sequence: '7' }]],
    ['logs: an entry whose message is an object', () => hostStore.listLocalLogs(), [{ ...log, message: { text: 'ok' } }]],
    ['stored snapshot: a number', () => hostStore.getSyncSnapshot(), 12],
    ['stored snapshot: a long answer without its token', () => hostStore.getSyncSnapshot(), { longAnswer: 7 }],
    ['a sequence number given as text', () => hostStore.enqueueSyncEvent(syncEvent), '7'],
    ['a PIN approval without the name', () => hostStore.verifyAdministrativePin('12345678'), { id: 'manager-1' }],
    ['a reset without its archive', () => hostStore.resetTerminalAsNew('motivo', 'RESETAR-ABCDEF'), { eventsArchived: 0 }],
  ] as const)('%s: refused with the clear message', async (_name, call, answer) => {
    installHost(async () => answer);
    await expect(call()).rejects.toThrow(new Error('Resposta inválida do aplicativo'));
  });

  it('names the command in the refusal, and passes a refusal of the host on unchanged', async () => {
    installHost(async () => 12);
    const refusal: unknown = await invokeChecked('get_sync_snapshot', {}, text).catch((failure: unknown) => failure);
    expect(refusal).toBeInstanceOf(Error);
    expect((refusal as Error).cause).toEqual({ command: 'get_sync_snapshot' });
    installHost(async () => Promise.reject('Banco local indisponível'));
    await expect(invokeChecked('get_sync_snapshot', {}, text)).rejects.toThrow(new Error('Banco local indisponível'));
  });
});

describe('the host\'s store', () => {
  const event = { eventId: 'e1' } as never;

  it.each([
    ['loadBootstrap', () => hostStore.loadBootstrap(), 'bootstrap', {}],
    ['saveTerminalConfiguration', () => hostStore.saveTerminalConfiguration({ apiBaseUrl: 'x' } as never), 'save_terminal_configuration', { configuration: { apiBaseUrl: 'x' } }],
    ['saveLocalSession', () => hostStore.saveLocalSession({ userId: 'u' } as never), 'save_local_session', { session: { userId: 'u' } }],
    ['clearLocalSession', () => hostStore.clearLocalSession(), 'clear_local_session', {}],
    ['resetTerminalAsNew', () => hostStore.resetTerminalAsNew('motivo', 'RESETAR-ABCDEF'), 'reset_terminal_as_new', { reason: 'motivo', confirmation: 'RESETAR-ABCDEF' }],
    ['enqueueSyncEvent with aggregate', () => hostStore.enqueueSyncEvent(event, { id: 's', total: '1.50' }), 'enqueue_sync_event', { event, aggregatePayloadJson: '{"id":"s","total":"1.50"}' }],
    ['enqueueSyncEvent without aggregate', () => hostStore.enqueueSyncEvent(event), 'enqueue_sync_event', { event }],
    ['getDueSyncEvents', () => hostStore.getDueSyncEvents(), 'get_due_sync_events', { limit: 50 }],
    [
      'completeSyncEvent',
      () => hostStore.completeSyncEvent(event, { eventId: 'e1', status: 'RETRY', retryable: true, conflictCode: 'PARTIAL_ACK', message: 'm' }, '2026-01-01T00:00:01.000Z'),
      'complete_sync_event',
      {
        eventId: 'e1',
        status: 'RETRY',
        error: 'm',
        conflictCode: 'PARTIAL_ACK',
        nextAttemptAt: '2026-01-01T00:00:01.000Z',
        resultJson: '{"eventId":"e1","status":"RETRY","retryable":true,"conflictCode":"PARTIAL_ACK","message":"m"}',
      },
    ],
    ['completeSyncEvent without optional values', () => hostStore.completeSyncEvent(event, { eventId: 'e1', status: 'APPLIED' }), 'complete_sync_event', { eventId: 'e1', status: 'APPLIED', resultJson: '{"eventId":"e1","status":"APPLIED"}' }],
    ['retrySyncEvent', () => hostStore.retrySyncEvent('e1'), 'retry_sync_event', { eventId: 'e1' }],
    ['listFailedSyncEvents', () => hostStore.listFailedSyncEvents(), 'list_failed_sync_events', { limit: 100 }],
    ['getSyncStatus', () => hostStore.getSyncStatus(), 'get_sync_status', {}],
    ['verifyAdministrativePin', () => hostStore.verifyAdministrativePin('12345678'), 'verify_administrative_pin', { pin: '12345678' }],
    ['appendLocalLog with context', () => hostStore.appendLocalLog('INFO', 'sync', 'ok', { n: 1 }), 'append_local_log', { level: 'INFO', category: 'sync', message: 'ok', contextJson: '{"n":1}' }],
    ['appendLocalLog without context', () => hostStore.appendLocalLog('WARN', 'device', 'x'), 'append_local_log', { level: 'WARN', category: 'device', message: 'x' }],
    ['listLocalLogs', () => hostStore.listLocalLogs(), 'list_local_logs', { limit: 100 }],
    ['openDownloadsPage', () => hostStore.openDownloadsPage('http://erp/downloads'), 'open_downloads_page', { url: 'http://erp/downloads' }],
    ['setFullscreen', () => hostStore.setFullscreen(false), 'set_fullscreen', { fullscreen: false }],
  ] as const)('%s invokes its command', async (_name, call, command, args) => {
    const invoke = installHost();
    await call();
    expect(invoke).toHaveBeenCalledExactlyOnceWith(command, args, undefined);
    expect(window.localStorage.length).toBe(0);
  });

  it('hands the stored snapshot on as the host answers it: the text, the token of a long one, null for null or an empty text', async () => {
    const invoke = installHost(async () => '{"terminalId":"t", "n":1.50}');
    await expect(hostStore.getSyncSnapshot()).resolves.toEqual({ text: '{"terminalId":"t", "n":1.50}' });
    expect(invoke).toHaveBeenCalledExactlyOnceWith('get_sync_snapshot', {}, { keepLongAnswer: true });
    installHost(async () => ({ longAnswer: 'token-1' }));
    await expect(hostStore.getSyncSnapshot()).resolves.toEqual({ longAnswer: 'token-1' });
    installHost(async () => null);
    await expect(hostStore.getSyncSnapshot()).resolves.toBeNull();
    installHost(async () => '');
    await expect(hostStore.getSyncSnapshot()).resolves.toBeNull();
  });

  it('saves an uploaded snapshot by its token, leaving the text out of the arguments, and takes no text itself', async () => {
    const invoke = installHost();
    await hostStore.saveSyncSnapshot('terminal-1', { uploaded: 'token-2' });
    expect(invoke).toHaveBeenCalledExactlyOnceWith(
      'save_sync_snapshot',
      { terminalId: 'terminal-1' },
      { uploadedTexts: { payloadJson: 'token-2' } },
    );
    await expect(hostStore.saveSyncSnapshot('terminal-1', { text: '{}' })).rejects.toThrow(TypeError);
    expect(invoke).toHaveBeenCalledOnce();
  });

  it('passes the host refusal on as an Error of its exact text', async () => {
    installHost(async () => {
      throw 'Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador';
    });
    await expect(hostStore.saveTerminalConfiguration({} as never)).rejects.toThrow(
      new Error('Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador'),
    );
  });
});
