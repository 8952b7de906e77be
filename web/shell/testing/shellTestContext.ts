// A shell context for the flows' tests: the shell's real store, the
// browser-storage store, the real ERP client pointed at the fake ERP,
// simulated devices, a clock and spies for the page-level effects.

import { CentralApiClient } from '../../api/centralApiClient';
import { createSimulatedDeviceSet } from '../../devices/deviceSet';
import { localStore, type LocalStore } from '../../native/localStore';
import { isObject } from '../../native/recordChecks';
import type { StoredSnapshot } from '../../native/snapshotRecords';
import type { LocalSession, TerminalConfiguration } from '../../native/types';
import { createSnapshotCatalogue, type SnapshotCatalogue } from '../../pos/offline/snapshotCatalogue';
import { createScreenStore } from '../../ui/screenStore';
import { initialHolders, initialShellState, type ShellContext, type ShellState } from '../shellState';

export interface TestContext extends ShellContext {
  alerts: string[];
  reloads: number;
  /** The shell's state as it stands, for assertions. */
  readonly current: ShellState;
}

export function makeTestContext(
  options: { store?: LocalStore; catalogue?: SnapshotCatalogue; now?: () => number } = {},
): TestContext {
  const context: TestContext = {
    shell: createScreenStore(initialShellState(createSimulatedDeviceSet())),
    get current() {
      return context.shell.get();
    },
    alerts: [],
    reloads: 0,
    holders: initialHolders(),
    store: options.store ?? localStore,
    catalogue: options.catalogue ?? createSnapshotCatalogue(),
    makeClient: (baseUrl, device) => new CentralApiClient(baseUrl, device),
    makeDevices: () => createSimulatedDeviceSet(),
    now: options.now ?? (() => Date.now()),
    alert: (text) => context.alerts.push(text),
    reload: () => {
      context.reloads += 1;
    },
  };
  return context;
}

/** The terminal context an activation writes, for tests that start bound. */
export const BOUND_TERMINAL: Partial<TerminalConfiguration> = {
  companyId: 'company-1',
  companyName: 'Loja Exemplo Ltda',
  businessUnitId: 'unit-1',
  businessUnitName: 'Loja Centro',
  terminalId: 'terminal-1',
  terminalName: 'Caixa 1',
  configuredAt: '2026-01-01T00:00:00.000Z',
};

export function storedSession(expiresAt: string): LocalSession {
  return {
    tenantId: 'tenant-1',
    userId: 'user-1',
    email: 'operador@torvin.test',
    userName: 'Ana Operadora',
    accessExpiresAt: expiresAt,
    lastOnlineAt: '2026-01-01T00:00:00.000Z',
  };
}

/** Seeds the browser copy of the local store: the ERP's address, an optional terminal and session. */
export async function seedLocalStore(
  apiBaseUrl: string,
  { terminal = false, session }: { terminal?: boolean; session?: LocalSession } = {},
): Promise<void> {
  window.localStorage.clear();
  const bootstrap = await localStore.loadBootstrap();
  await localStore.saveTerminalConfiguration({
    ...bootstrap.configuration,
    apiBaseUrl,
    ...(terminal ? BOUND_TERMINAL : {}),
  });
  if (session !== undefined) await localStore.saveLocalSession(session);
}

/** The snapshot the browser fallback keeps, parsed (it keeps texts, never tokens); null when none. */
export function storedSnapshotOf(stored: StoredSnapshot | null): { terminalId?: string; generatedAt?: string } | null {
  if (stored === null || !('text' in stored)) return null;
  const parsed: unknown = JSON.parse(stored.text);
  if (!isObject(parsed)) return null;
  const { terminalId, generatedAt } = parsed;
  return { terminalId: typeof terminalId === 'string' ? terminalId : undefined, generatedAt: typeof generatedAt === 'string' ? generatedAt : undefined };
}
