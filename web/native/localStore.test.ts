import { afterEach, describe, expect, it, vi } from 'vitest';
import { BROWSER_STATE_KEY } from './browserState';
import { invokeCommand, isNativeShell } from './hostBridge';
import { localStore } from './localStore';

type Invoke = (command: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;

function installHost(answer: Invoke = async () => null) {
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

  it('passes command, arguments and options unchanged and the bare refusal text back', async () => {
    const invoke = installHost(async (command) => {
      if (command === 'verify_administrative_pin') throw 'PIN inválido. Restam 4 tentativa(s)';
      return { ok: true };
    });
    await expect(invokeCommand('bootstrap')).resolves.toEqual({ ok: true });
    expect(invoke).toHaveBeenLastCalledWith('bootstrap', {}, undefined);
    await invokeCommand('x', { a: 1 }, { headers: {} });
    expect(invoke).toHaveBeenLastCalledWith('x', { a: 1 }, { headers: {} });
    const refusal = await localStore.verifyAdministrativePin('00000000').catch((failure: unknown) => failure);
    expect(refusal).toBe('PIN inválido. Restam 4 tentativa(s)');
  });
});

describe('localStore inside the host', () => {
  const event = { eventId: 'e1' } as never;
  const snapshot = { terminalId: 'terminal-1', products: [] } as never;

  it.each([
    ['loadBootstrap', () => localStore.loadBootstrap(), 'bootstrap', {}],
    ['saveTerminalConfiguration', () => localStore.saveTerminalConfiguration({ apiBaseUrl: 'x' } as never), 'save_terminal_configuration', { configuration: { apiBaseUrl: 'x' } }],
    ['saveLocalSession', () => localStore.saveLocalSession({ userId: 'u' } as never), 'save_local_session', { session: { userId: 'u' } }],
    ['clearLocalSession', () => localStore.clearLocalSession(), 'clear_local_session', {}],
    ['resetTerminalAsNew', () => localStore.resetTerminalAsNew('motivo', 'RESETAR-ABCDEF'), 'reset_terminal_as_new', { reason: 'motivo', confirmation: 'RESETAR-ABCDEF' }],
    ['enqueueSyncEvent with aggregate', () => localStore.enqueueSyncEvent(event, { id: 's', total: '1.50' }), 'enqueue_sync_event', { event, aggregatePayloadJson: '{"id":"s","total":"1.50"}' }],
    ['enqueueSyncEvent without aggregate', () => localStore.enqueueSyncEvent(event), 'enqueue_sync_event', { event }],
    ['getDueSyncEvents', () => localStore.getDueSyncEvents(), 'get_due_sync_events', { limit: 50 }],
    [
      'completeSyncEvent',
      () => localStore.completeSyncEvent(event, { eventId: 'e1', status: 'RETRY', retryable: true, conflictCode: 'PARTIAL_ACK', message: 'm' }, '2026-01-01T00:00:01.000Z'),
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
    ['completeSyncEvent without optional values', () => localStore.completeSyncEvent(event, { eventId: 'e1', status: 'APPLIED' }), 'complete_sync_event', { eventId: 'e1', status: 'APPLIED', resultJson: '{"eventId":"e1","status":"APPLIED"}' }],
    ['retrySyncEvent', () => localStore.retrySyncEvent('e1'), 'retry_sync_event', { eventId: 'e1' }],
    ['listFailedSyncEvents', () => localStore.listFailedSyncEvents(), 'list_failed_sync_events', { limit: 100 }],
    ['saveSyncSnapshot', () => localStore.saveSyncSnapshot(snapshot), 'save_sync_snapshot', { terminalId: 'terminal-1', payloadJson: '{"terminalId":"terminal-1","products":[]}' }],
    ['saveSyncSnapshotText, the text as given', () => localStore.saveSyncSnapshotText('terminal-1', '{"terminalId":"terminal-1", "n":1.50}'), 'save_sync_snapshot', { terminalId: 'terminal-1', payloadJson: '{"terminalId":"terminal-1", "n":1.50}' }],
    ['getSyncSnapshotText', () => localStore.getSyncSnapshotText(), 'get_sync_snapshot', {}],
    ['getSyncStatus', () => localStore.getSyncStatus(), 'get_sync_status', {}],
    ['verifyAdministrativePin', () => localStore.verifyAdministrativePin('12345678'), 'verify_administrative_pin', { pin: '12345678' }],
    ['appendLocalLog with context', () => localStore.appendLocalLog('INFO', 'sync', 'ok', { n: 1 }), 'append_local_log', { level: 'INFO', category: 'sync', message: 'ok', contextJson: '{"n":1}' }],
    ['appendLocalLog without context', () => localStore.appendLocalLog('WARN', 'device', 'x'), 'append_local_log', { level: 'WARN', category: 'device', message: 'x' }],
    ['listLocalLogs', () => localStore.listLocalLogs(), 'list_local_logs', { limit: 100 }],
    ['openDownloadsPage', () => localStore.openDownloadsPage('http://erp/downloads'), 'open_downloads_page', { url: 'http://erp/downloads' }],
    ['setFullscreen', () => localStore.setFullscreen(false), 'set_fullscreen', { fullscreen: false }],
  ] as const)('%s invokes its command', async (_name, call, command, args) => {
    const invoke = installHost();
    await call();
    expect(invoke).toHaveBeenCalledExactlyOnceWith(command, args, undefined);
    expect(window.localStorage.getItem(BROWSER_STATE_KEY)).toBeNull();
  });

  it('hands the stored snapshot text on as the host answers it, null for null or an empty text', async () => {
    installHost(async () => '{"terminalId":"t", "n":1.50}');
    await expect(localStore.getSyncSnapshotText()).resolves.toBe('{"terminalId":"t", "n":1.50}');
    installHost(async () => null);
    await expect(localStore.getSyncSnapshotText()).resolves.toBeNull();
    installHost(async () => '');
    await expect(localStore.getSyncSnapshotText()).resolves.toBeNull();
  });

  it('parses the stored snapshot text a second time, absent for null or an empty text', async () => {
    installHost(async () => '{"terminalId":"t","products":[{"id":"p"}]}');
    await expect(localStore.getSyncSnapshot()).resolves.toEqual({ terminalId: 't', products: [{ id: 'p' }] });
    installHost(async () => null);
    await expect(localStore.getSyncSnapshot()).resolves.toBeUndefined();
    installHost(async () => '');
    await expect(localStore.getSyncSnapshot()).resolves.toBeUndefined();
    installHost(async () => '{nope');
    await expect(localStore.getSyncSnapshot()).rejects.toThrow(SyntaxError);
  });

  it('passes the host refusal on as the bare text', async () => {
    installHost(async () => {
      throw 'Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador';
    });
    await expect(localStore.saveTerminalConfiguration({} as never)).rejects.toBe(
      'Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador',
    );
  });
});
