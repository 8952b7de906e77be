import { beforeEach, describe, expect, it, vi } from 'vitest';
import { browserFallback, NOT_A_SNAPSHOT_MESSAGE } from './browserFallback';
import { readBrowserState } from './browserState';
import type { SyncEventInput } from './types';

function event(n: number, overrides: Partial<SyncEventInput> = {}): SyncEventInput {
  return {
    eventId: `event-${n}`,
    aggregateId: `sale-${n}`,
    aggregateType: 'Sale',
    eventType: 'SALE_COMPLETED',
    payload: { total: n },
    tenantId: 'tenant-1',
    companyId: 'company-1',
    businessUnitId: 'unit-1',
    terminalId: 'terminal-1',
    userId: 'user-1',
    deviceId: 'device-1',
    occurredAt: '2026-03-01T14:05:09.120Z',
    createdAt: '2026-03-01T14:05:09.120Z',
    idempotencyKey: `key-${n}`,
    ...overrides,
  };
}

const BROWSER_STATE_KEY = 'halmek-pdv-browser-state';

const stored = () => JSON.parse(window.localStorage.getItem(BROWSER_STATE_KEY) ?? 'null');

beforeEach(() => {
  window.localStorage.clear();
  delete window.pdvHost;
});

describe('browser state', () => {
  it('is written at once on the first call, with the browser defaults', async () => {
    const bootstrap = await browserFallback.loadBootstrap();
    expect(stored().bootstrap).toEqual(bootstrap);
    expect(bootstrap.native).toBe(false);
    expect(bootstrap.databasePath).toBe('Armazenamento simulado do navegador');
    expect(bootstrap.device.deviceId).toMatch(/^[0-9a-f]{32}$/);
    expect(bootstrap.device.installationId).toMatch(/^[0-9a-f]{32}$/);
    expect(bootstrap.device.installationId).not.toBe(bootstrap.device.deviceId);
    expect(bootstrap.session).toBeUndefined();
    expect(bootstrap.sync).toEqual({ pending: 0, failed: 0, deadLetter: 0 });
    expect(bootstrap.configuration).toEqual({
      apiBaseUrl: 'http://localhost:3001/api',
      touchMode: true,
      autoFullscreen: false,
      simulatorMode: true,
      updateChannel: 'stable',
      printerMode: 'SIMULATED',
      printerWidth: 80,
      autoPrintNonFiscal: true,
      autoPrintFiscal: true,
      printCopies: 1,
      openDrawerOnCash: true,
      tefMode: 'DISABLED',
      tefTimeoutSeconds: 45,
    });
    expect(Object.keys(stored()).sort()).toEqual(['bootstrap', 'events', 'logs']);
  });

  it('keeps the identity across calls', async () => {
    const first = await browserFallback.loadBootstrap();
    expect((await browserFallback.loadBootstrap()).device).toEqual(first.device);
  });

  it.each([
    ['no JSON', '{broken'],
    ['JSON that is no state', '[1, 2]'],
    ['a state without its outbox', () => JSON.stringify({ ...stored(), events: undefined })],
    ['a state whose event has no id', () => JSON.stringify({ ...stored(), events: [{ ...event(1), eventId: 7 }] })],
    ['a state whose event has an unknown status', () => JSON.stringify({ ...stored(), events: [{ ...event(1), sequence: 1, attempts: 0, status: 'DONE' }] })],
    ['a state whose configuration has no address', () => JSON.stringify({ ...stored(), bootstrap: { ...stored().bootstrap, configuration: { touchMode: true } } })],
  ])('starts again as on first use over a stored text that is %s, and reads what it writes from then on', async (_name, text) => {
    const before = await browserFallback.loadBootstrap();
    await browserFallback.appendLocalLog('INFO', 'session', 'antes');
    window.localStorage.setItem(BROWSER_STATE_KEY, typeof text === 'string' ? text : text());
    const fresh = await browserFallback.loadBootstrap();
    expect(fresh.device.deviceId).not.toBe(before.device.deviceId);
    expect(fresh.configuration).toEqual(before.configuration);
    expect(await browserFallback.listLocalLogs()).toEqual([]);
    expect(stored().bootstrap).toEqual(fresh);
    await browserFallback.enqueueSyncEvent(event(1));
    expect((await browserFallback.loadBootstrap()).device).toEqual(fresh.device);
    expect((await browserFallback.getDueSyncEvents()).map((due) => due.eventId)).toEqual(['event-1']);
  });

  it('keeps the members of the state only', async () => {
    await browserFallback.enqueueSyncEvent(event(1));
    window.localStorage.setItem(BROWSER_STATE_KEY, JSON.stringify({ ...stored(), stray: { kept: false } }));
    await browserFallback.appendLocalLog('INFO', 'sync', 'ok');
    expect(Object.keys(stored()).sort()).toEqual(['bootstrap', 'events', 'logs']);
    expect(stored().events).toHaveLength(1);
  });

  it('leaves the stored state as it was when the browser refuses the write', async () => {
    await browserFallback.enqueueSyncEvent(event(1));
    const before = window.localStorage.getItem(BROWSER_STATE_KEY);
    const real = window.localStorage;
    const refusing = {
      getItem: (key: string) => real.getItem(key),
      setItem: () => {
        throw new DOMException('quota exceeded', 'QuotaExceededError');
      },
    };
    Object.defineProperty(window, 'localStorage', { value: refusing, configurable: true });
    try {
      await expect(browserFallback.enqueueSyncEvent(event(2))).rejects.toThrow('quota exceeded');
    } finally {
      Object.defineProperty(window, 'localStorage', { value: real, configurable: true });
    }
    expect(window.localStorage.getItem(BROWSER_STATE_KEY)).toBe(before);
  });

  it('saves, replaces and clears configuration and session', async () => {
    const { configuration } = await browserFallback.loadBootstrap();
    await browserFallback.saveTerminalConfiguration({ ...configuration, terminalId: 'terminal-9', printerName: 'Térmica' });
    const session = { tenantId: 't', userId: 'u', email: 'e@x', userName: 'U', accessExpiresAt: '2030-01-01T00:00:00.000Z' };
    await browserFallback.saveLocalSession(session);
    let bootstrap = await browserFallback.loadBootstrap();
    expect(bootstrap.configuration.terminalId).toBe('terminal-9');
    expect(bootstrap.session).toEqual(session);
    await browserFallback.clearLocalSession();
    bootstrap = await browserFallback.loadBootstrap();
    expect('session' in bootstrap).toBe(false);
  });
});

describe('outbox fallback', () => {
  it('hands the same sequence for the same idempotency key and keeps one event', async () => {
    expect(await browserFallback.enqueueSyncEvent(event(1), { id: 'sale-1' })).toBe(1);
    expect(await browserFallback.enqueueSyncEvent(event(1, { eventId: 'other' }))).toBe(1);
    expect(await browserFallback.enqueueSyncEvent(event(2))).toBe(2);
    expect(stored().events).toHaveLength(2);
    expect(stored().events[0]).toEqual({ ...event(1), sequence: 1, attempts: 0, status: 'PENDING' });
  });

  it('counts as pending only the events still to deliver', async () => {
    await browserFallback.enqueueSyncEvent(event(1));
    await browserFallback.completeSyncEvent(event(1), { eventId: 'event-1', status: 'APPLIED' });
    await browserFallback.enqueueSyncEvent(event(2));
    const { sync } = await browserFallback.loadBootstrap();
    expect(sync.pending).toBe(1);
    expect(sync.failed).toBe(0);
    expect(sync.lastSyncedAt).toBeUndefined();
  });

  it('records outcomes, maps statuses and drops absent members', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    try {
      for (const n of [1, 2, 3, 4]) await browserFallback.enqueueSyncEvent(event(n));
      await browserFallback.completeSyncEvent(event(1), { eventId: 'event-1', status: 'DUPLICATE' });
      await browserFallback.completeSyncEvent(event(2), { eventId: 'event-2', status: 'REJECTED', message: 'inválido' });
      await browserFallback.completeSyncEvent(
        event(3),
        { eventId: 'event-3', status: 'RETRY', retryable: true, conflictCode: 'SERVER_UNAVAILABLE', message: 'fora' },
        '2026-03-01T10:00:01.000Z',
      );
      vi.setSystemTime(new Date('2026-03-01T10:00:00.500Z'));
      await browserFallback.completeSyncEvent(event(3), { eventId: 'event-3', status: 'CONFLICT' }, '9999-12-31T23:59:59.999Z');
      await browserFallback.completeSyncEvent({ eventId: 'unknown' }, { eventId: 'unknown', status: 'APPLIED' });

      const events = stored().events;
      expect(events.map((e: { status: string }) => e.status)).toEqual(['SYNCED', 'DEAD_LETTER', 'FAILED', 'PENDING']);
      expect(events[2]).toMatchObject({ attempts: 2, nextAttemptAt: '9999-12-31T23:59:59.999Z', lastAttemptAt: '2026-03-01T10:00:00.500Z' });
      expect('lastError' in events[2]).toBe(false);
      expect('conflictCode' in events[2]).toBe(false);
      expect(await browserFallback.getSyncStatus()).toEqual({
        pending: 1,
        failed: 1,
        deadLetter: 1,
        lastAttemptAt: '2026-03-01T10:00:00.500Z',
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it.each(['APPLIED', 'DUPLICATE', 'REJECTED'])('a %s outcome releases later OUT_OF_ORDER events', async (status) => {
    for (const n of [5, 6, 7, 8]) await browserFallback.enqueueSyncEvent(event(n));
    const held = { status: 'CONFLICT', conflictCode: 'OUT_OF_ORDER', message: 'aguardando 5' };
    await browserFallback.completeSyncEvent(event(6), { eventId: 'event-6', ...held }, '9999-12-31T23:59:59.999Z');
    await browserFallback.completeSyncEvent(event(7), { eventId: 'event-7', ...held }, '9999-12-31T23:59:59.999Z');
    await browserFallback.completeSyncEvent(event(8), { eventId: 'event-8', status: 'CONFLICT', conflictCode: 'OTHER' }, '9999-12-31T23:59:59.999Z');
    expect((await browserFallback.getDueSyncEvents()).map((e) => e.eventId)).toEqual(['event-5']);

    await browserFallback.completeSyncEvent(event(5), { eventId: 'event-5', status });
    const due = await browserFallback.getDueSyncEvents();
    expect(due.map((e) => e.eventId)).toEqual(['event-6', 'event-7']);
    expect(due[0]).toMatchObject({ status: 'PENDING', conflictCode: 'OUT_OF_ORDER', lastError: 'aguardando 5' });
    expect('nextAttemptAt' in due[0]).toBe(false);
  });

  it('a CONFLICT or RETRY outcome releases nothing', async () => {
    for (const n of [1, 2]) await browserFallback.enqueueSyncEvent(event(n));
    await browserFallback.completeSyncEvent(event(2), { eventId: 'event-2', status: 'CONFLICT', conflictCode: 'OUT_OF_ORDER' }, '9999-12-31T23:59:59.999Z');
    await browserFallback.completeSyncEvent(event(1), { eventId: 'event-1', status: 'RETRY', retryable: true }, '2000-01-01T00:00:00.000Z');
    expect((await browserFallback.getDueSyncEvents()).map((e) => e.eventId)).toEqual(['event-1']);
  });

  it('hands out due events by time, in sequence order, up to the limit', async () => {
    for (const n of [1, 2, 3, 4]) await browserFallback.enqueueSyncEvent(event(n));
    await browserFallback.completeSyncEvent(event(1), { eventId: 'event-1', status: 'RETRY' }, '2000-01-01T00:00:00.000Z');
    await browserFallback.completeSyncEvent(event(2), { eventId: 'event-2', status: 'RETRY' }, 'not a date');
    await browserFallback.completeSyncEvent(event(3), { eventId: 'event-3', status: 'RETRY' }, '9999-12-31T23:59:59.999Z');
    expect((await browserFallback.getDueSyncEvents()).map((e) => e.sequence)).toEqual([1, 4]);
    expect((await browserFallback.getDueSyncEvents(1)).map((e) => e.sequence)).toEqual([1]);
    expect((await browserFallback.listFailedSyncEvents()).map((e) => e.sequence)).toEqual([3, 2, 1]);
    expect((await browserFallback.listFailedSyncEvents(2)).map((e) => e.sequence)).toEqual([3, 2]);
  });

  it('requeues a parked event at once, keeping its attempts', async () => {
    await browserFallback.enqueueSyncEvent(event(1));
    await browserFallback.completeSyncEvent(event(1), { eventId: 'event-1', status: 'CONFLICT', conflictCode: 'X', message: 'm' }, '9999-12-31T23:59:59.999Z');
    expect(await browserFallback.getDueSyncEvents()).toEqual([]);
    await browserFallback.retrySyncEvent('event-1');
    await browserFallback.retrySyncEvent('unknown');
    const [due] = await browserFallback.getDueSyncEvents();
    expect(due).toMatchObject({ status: 'PENDING', attempts: 1 });
    expect(['nextAttemptAt', 'lastError', 'conflictCode'].filter((key) => key in due)).toEqual([]);
    expect((await browserFallback.loadBootstrap()).sync).toMatchObject({ pending: 1, failed: 0 });
  });
});

describe('reset fallback', () => {
  async function prepared() {
    const { device, configuration } = await browserFallback.loadBootstrap();
    await browserFallback.saveTerminalConfiguration({
      ...configuration,
      companyId: 'c',
      companyName: 'C',
      businessUnitId: 'b',
      businessUnitName: 'B',
      terminalId: 'terminal-1',
      terminalName: 'Caixa 1',
      configuredAt: '2026-01-01T00:00:00.000Z',
      printerName: 'Térmica',
    });
    await browserFallback.saveLocalSession({ tenantId: 't', userId: 'u', email: 'e', userName: 'n', accessExpiresAt: 'x' });
    await browserFallback.saveSyncSnapshot('terminal-1', { text: '{"terminalId":"terminal-1"}' });
    await browserFallback.enqueueSyncEvent(event(1));
    await browserFallback.enqueueSyncEvent(event(2));
    await browserFallback.appendLocalLog('INFO', 'session', 'entrou');
    return device.deviceId.slice(-6).toUpperCase();
  }

  it('archives the outbox, wipes the terminal context and restarts the sequence', async () => {
    const suffix = await prepared();
    const result = await browserFallback.resetTerminalAsNew('  troca de máquina ', `  resetar-${suffix.toLowerCase()} `);
    const { device } = await browserFallback.loadBootstrap();
    expect(result).toEqual({
      archiveId: expect.stringMatching(new RegExp(`^reset-${device.deviceId}-\\d+$`)),
      previousTerminalId: 'terminal-1',
      eventsArchived: 2,
      resetAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
    });
    const state = readBrowserState();
    expect(state.events).toEqual([]);
    expect(await browserFallback.getSyncSnapshot()).toBeNull();
    expect(state.snapshot).toBeUndefined();
    expect(state.bootstrap.session).toBeUndefined();
    expect(state.bootstrap.sync).toEqual({ pending: 0, failed: 0, deadLetter: 0 });
    expect(state.bootstrap.configuration).not.toHaveProperty('terminalId');
    expect(state.bootstrap.configuration).not.toHaveProperty('companyName');
    expect(state.bootstrap.configuration.printerName).toBe('Térmica');
    expect(state.resetArchives).toEqual([
      { id: result.archiveId, reason: 'troca de máquina', events: [expect.objectContaining({ eventId: 'event-1' }), expect.objectContaining({ eventId: 'event-2' })], createdAt: result.resetAt },
    ]);
    const [log] = await browserFallback.listLocalLogs();
    expect(log).toMatchObject({ level: 'WARN', category: 'device', message: 'Terminal resetado como novo', createdAt: result.resetAt });
    expect(JSON.parse(log.contextJson!)).toEqual({
      archiveId: result.archiveId,
      previousTerminalId: 'terminal-1',
      eventsArchived: 2,
      reason: '  troca de máquina ',
    });
    expect(await browserFallback.enqueueSyncEvent(event(3))).toBe(1);
  });

  it.each([
    ['a reason of two letters', 'ab ', true, 'Informe um motivo com pelo menos 3 caracteres'],
    ['a wrong confirmation', 'motivo', false, 'Confirmação inválida. Digite RESETAR-'],
    ['a wrong confirmation and a short reason', 'a', false, 'Confirmação inválida. Digite RESETAR-'],
  ])('refuses %s and changes nothing', async (_name, reason, rightConfirmation, message) => {
    const suffix = await prepared();
    const before = window.localStorage.getItem(BROWSER_STATE_KEY);
    const confirmation = rightConfirmation ? `RESETAR-${suffix}` : 'RESETAR-000000';
    const failure = await browserFallback.resetTerminalAsNew(reason, confirmation).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toContain(message);
    if (!rightConfirmation) expect((failure as Error).message).toBe(`Confirmação inválida. Digite RESETAR-${suffix}`);
    expect(window.localStorage.getItem(BROWSER_STATE_KEY)).toBe(before);
  });

  it('leaves previousTerminalId out when the terminal had none', async () => {
    const { device } = await browserFallback.loadBootstrap();
    const result = await browserFallback.resetTerminalAsNew('motivo', `RESETAR-${device.deviceId.slice(-6).toUpperCase()}`);
    expect(result).not.toHaveProperty('previousTerminalId');
    expect(result.eventsArchived).toBe(0);
  });
});

describe('logs, snapshot and the rest of the fallback', () => {
  it('keeps the newest 500 logs, newest first, and lists 100 by default', async () => {
    for (let n = 1; n <= 501; n += 1) await browserFallback.appendLocalLog('INFO', 'sync', `entrada ${n}`, n === 501 ? { n } : undefined);
    const logs = stored().logs;
    expect(logs).toHaveLength(500);
    expect(logs[0]).toMatchObject({ message: 'entrada 501', contextJson: '{"n":501}' });
    expect(logs[499].message).toBe('entrada 2');
    expect('contextJson' in logs[1]).toBe(false);
    expect(await browserFallback.listLocalLogs()).toHaveLength(100);
    expect(await browserFallback.listLocalLogs(3)).toHaveLength(3);
  });

  it('stores a snapshot text and gives it back; a text that is no JSON, or no snapshot, fails and keeps the stored one', async () => {
    const held = async () => {
      const snapshot = await browserFallback.getSyncSnapshot();
      return snapshot !== null && 'text' in snapshot ? JSON.parse(snapshot.text) : snapshot;
    };
    expect(await browserFallback.getSyncSnapshot()).toBeNull();
    const snapshot = { terminalId: 'terminal-1', products: [{ id: 'p', suggestedPrice: '1.50' }], extra: { kept: true } };
    await browserFallback.saveSyncSnapshot('terminal-1', { text: JSON.stringify(snapshot) });
    expect(await held()).toEqual(snapshot);
    expect(stored().snapshot).toEqual(snapshot);
    await expect(browserFallback.saveSyncSnapshot('terminal-1', { text: '{"terminalId":' })).rejects.toThrow(SyntaxError);
    expect(await held()).toEqual(snapshot);
    await expect(
      browserFallback.saveSyncSnapshot('terminal-2', { text: '{"terminalId":"terminal-2","products":{"count":2}}' }),
    ).rejects.toThrow(new Error(NOT_A_SNAPSHOT_MESSAGE));
    expect(await held()).toEqual(snapshot);
    await expect(browserFallback.saveSyncSnapshot('terminal-1', { uploaded: 'token' })).rejects.toThrow(
      'Comando disponível apenas no aplicativo instalado',
    );
    expect(await held()).toEqual(snapshot);
  });

  it('refuses the offline PIN check', async () => {
    await expect(browserFallback.verifyAdministrativePin('12345678')).rejects.toThrow(
      'A autorização offline por PIN exige o aplicativo instalado.',
    );
  });

  it('opens the download page in a new browsing context without opener', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await browserFallback.openDownloadsPage('http://erp.test/downloads');
    expect(open).toHaveBeenCalledWith('http://erp.test/downloads', '_blank', 'noopener');
  });

  it('asks the browser for full screen and passes its refusal on', async () => {
    const request = vi.fn(async () => {});
    Object.defineProperty(document.documentElement, 'requestFullscreen', { value: request, configurable: true });
    const exit = vi.fn(async () => {
      throw new Error('not in full screen');
    });
    Object.defineProperty(document, 'exitFullscreen', { value: exit, configurable: true });
    await browserFallback.setFullscreen(true);
    expect(request).toHaveBeenCalledOnce();
    await expect(browserFallback.setFullscreen(false)).rejects.toThrow('not in full screen');
  });
});
