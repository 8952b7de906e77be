// What the application shell holds: the drawn state every screen shares, the
// holders whose change redraws nothing, and the context the flows run over.

import type { CentralApiClient } from '../api/centralApiClient';
import type { AuthUser, BusinessUnit, Company } from '../api/records';
import type { SyncMetrics } from '../api/syncEngine';
import type { DeviceConfiguration } from '../devices/deviceSet';
import type { DeviceHealth, DeviceSet } from '../devices/ports';
import type { LocalStore } from '../native/localStore';
import type { SnapshotHeader } from '../native/snapshotRecords';
import type {
  BootstrapResult,
  DeviceIdentity,
  LocalLog,
  SyncEvent,
  SyncStatus,
  TerminalConfiguration,
} from '../native/types';
import type { CatalogueProgress, SnapshotCatalogue } from '../pos/offline/snapshotCatalogue';
import type { BarcodeEvent } from '../pos/workspace/workspaceTypes';
import { onlyFields, screenChanges } from '../ui/screenChanges';
import type { ScreenStore } from '../ui/screenStore';
import type { UpdateCheckResult } from '../update/updateChecker';

export type AppScreen = 'BOOT' | 'LOGIN' | 'SETUP' | 'RECOVERY' | 'WORKSPACE';
export type ConnectivityState = 'CHECKING' | 'ONLINE' | 'OFFLINE';

export interface ShellState {
  screen: AppScreen;
  bootstrapResult: BootstrapResult | undefined;
  user: AuthUser | undefined;
  companies: Company[];
  units: BusinessUnit[];
  connectivity: ConnectivityState;
  sync: SyncStatus;
  devices: DeviceSet;
  deviceHealth: DeviceHealth[];
  barcodeEvent: BarcodeEvent;
  notice: string;
  error: string;
  settingsOpen: boolean;
  logs: LocalLog[];
  updateResult: UpdateCheckResult | undefined;
  dismissedUpdateVersion: string;
  /** The snapshot in use, without its products: those are in `catalogue`. */
  snapshot: SnapshotHeader | undefined;
  failures: SyncEvent[];
  syncMetrics: SyncMetrics;
  /** An activation is downloading, reading and saving the terminal's catalogue: how far it has come; false otherwise. */
  catalogueLoading: CatalogueProgress | false;
  isFullscreen: boolean;
}

export type ShellStore = ScreenStore<ShellState>;

/** Fields of the shell's state to replace, in one step. */
export type ShellChange = Partial<ShellState>;

export const EMPTY_SYNC_STATUS: SyncStatus = { pending: 0, failed: 0, deadLetter: 0 };
export const IDLE_SYNC_METRICS: SyncMetrics = { running: false, sent: 0, applied: 0, failed: 0 };

export function initialShellState(devices: DeviceSet): ShellState {
  return {
    screen: 'BOOT',
    bootstrapResult: undefined,
    user: undefined,
    companies: [],
    units: [],
    connectivity: 'CHECKING',
    sync: EMPTY_SYNC_STATUS,
    devices,
    deviceHealth: [],
    barcodeEvent: { code: '', sequence: 0 },
    notice: '',
    error: '',
    settingsOpen: false,
    logs: [],
    updateResult: undefined,
    dismissedUpdateVersion: '',
    snapshot: undefined,
    failures: [],
    syncMetrics: IDLE_SYNC_METRICS,
    catalogueLoading: false,
    isFullscreen: true,
  };
}

/** Not drawn: changing them redraws nothing. */
export interface ShellHolders {
  apiClient: CentralApiClient | undefined;
  /** Milliseconds since 1970 of the last successful snapshot save; 0 at start. */
  lastSnapshotSaveAt: number;
  syncInFlight: boolean;
  healthInFlight: boolean;
}

export function initialHolders(): ShellHolders {
  return { apiClient: undefined, lastSnapshotSaveAt: 0, syncInFlight: false, healthInFlight: false };
}

/**
 * What every flow runs over: the shell's store (read with get() after every
 * wait, changed through applyChange), the holders, the local store, the
 * offline catalogue, the makers of the ERP client and device set, the clock,
 * and the page-level effects (alert, reload).
 */
export interface ShellContext {
  shell: ShellStore;
  holders: ShellHolders;
  store: LocalStore;
  catalogue: SnapshotCatalogue;
  makeClient(baseUrl: string, device: DeviceIdentity): CentralApiClient;
  makeDevices(configuration: DeviceConfiguration): DeviceSet;
  now(): number;
  alert(text: string): void;
  reload(): void;
}

/** The configuration in use: always the one of the bootstrap result. */
export function configurationOf(state: ShellState): TerminalConfiguration | undefined {
  return state.bootstrapResult?.configuration;
}

/** Applies a change of the shell's state: the one way it changes. */
export const { applyChange } = screenChanges<Pick<ShellContext, 'shell'>, ShellState, ShellChange>((context) => context.shell, onlyFields);

export function nowIso(context: ShellContext): string {
  return new Date(context.now()).toISOString();
}
