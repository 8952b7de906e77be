// The root of the page: holds what every screen shares, boots the terminal,
// runs the loops and subscriptions, and draws the screen of the moment.

import { useCallback, useEffect, useRef, useState } from 'react';
import { CentralApiClient } from '../api/centralApiClient';
import { startRepeatingTask } from '../api/repeatingTask';
import { createDeviceSet, INITIAL_DEVICE_CONFIGURATION } from '../devices/deviceSet';
import { localStore } from '../native/localStore';
import { createSnapshotCatalogue } from '../pos/offline/snapshotCatalogue';
import { PosWorkspace } from '../pos/PosWorkspace';
import type { ShellFactsReader } from '../pos/workspace/shellFacts';
import { createScreenStore, useScreenStore } from '../ui/screenStore';
import { DeviceCenter } from '../settings/DeviceCenter';
import { UpdateChecker, updateLabel } from '../update/updateChecker';
import { activateTerminal } from './activation';
import { boot } from './boot';
import { canReprocess, openDeviceCenter, reprocessEvent, saveSettings } from './deviceCenterHandlers';
import { downloadUpdate, HEALTH_INTERVAL_MS, healthCheck, toggleFullscreen } from './health';
import { LoginScreen } from './LoginScreen';
import { RecoveryScreen } from './RecoveryScreen';
import { receiveBarcode } from './scannerHandler';
import { SetupScreen } from './SetupScreen';
import { signIn, signOut, signOutFromScreen } from './session';
import { namesTerminal } from './sharedOperations';
import { applyChange, configurationOf, initialHolders, initialShellState, type ShellContext, type ShellStore } from './shellState';
import { handleShortcut } from './shortcuts';
import { startSyncLoop, syncLoopWanted } from './syncLoop';
import { changeTerminal, resetAsNew } from './terminalRelease';
import { TerminalShell } from './TerminalShell';
import { UpdateBanner } from './UpdateBanner';
import { LoadingScreen } from './widgets';

export const UPDATE_INTERVAL_MS = 1_800_000;

/** What the shell reaches the world through; tests put their own in place. */
export type ShellServices = Omit<ShellContext, 'shell' | 'holders'> & {
  makeUpdateChecker: (apiBaseUrl: string) => Pick<UpdateChecker, 'check'>;
};

export const DEFAULT_SERVICES: ShellServices = {
  store: localStore,
  // A catalogue whose worker is lost reads the stored snapshot again.
  catalogue: createSnapshotCatalogue({ storedSource: () => localStore.getSyncSnapshot() }),
  makeClient: (baseUrl, device) => new CentralApiClient(baseUrl, device),
  makeDevices: (configuration) => createDeviceSet(configuration),
  now: () => Date.now(),
  alert: (text) => window.alert(text),
  reload: () => window.location.reload(),
  makeUpdateChecker: (apiBaseUrl) => new UpdateChecker(apiBaseUrl),
};

/**
 * What the counter reads of the shell's state, read from the shell's store
 * each time, so the counter keeps no copy. The counter is drawn only once a
 * configuration is held, and the shell never lets go of one, so every read
 * finds it.
 */
function counterShellFacts(shell: ShellStore): ShellFactsReader {
  return {
    subscribe: shell.subscribe,
    get: () => {
      const state = shell.get();
      const configuration = configurationOf(state);
      if (configuration === undefined) throw new Error('Banco local indisponível');
      return { online: state.connectivity === 'ONLINE', snapshot: state.snapshot, devices: state.devices, configuration };
    },
  };
}

function useShellContext(services: Partial<ShellServices> | undefined) {
  const [made] = useState(() => {
    const all: ShellServices = { ...DEFAULT_SERVICES, ...services };
    const context: ShellContext = {
      // The store the page draws: flows read what they have just written before React redraws.
      shell: createScreenStore(initialShellState(all.makeDevices(INITIAL_DEVICE_CONFIGURATION))),
      holders: initialHolders(),
      store: all.store,
      catalogue: all.catalogue,
      makeClient: all.makeClient,
      makeDevices: all.makeDevices,
      now: all.now,
      alert: all.alert,
      reload: all.reload,
    };
    return { context, makeUpdateChecker: all.makeUpdateChecker, counterFacts: counterShellFacts(context.shell) };
  });
  const state = useScreenStore(made.context.shell);
  return { ...made, state };
}

export function App({ services }: { services?: Partial<ShellServices> } = {}) {
  const { context, state, makeUpdateChecker, counterFacts } = useShellContext(services);
  const bootStarted = useRef(false);
  const { bootstrapResult, devices, connectivity, screen, user } = state;
  // One function for the whole life of the page: the counter keeps its flows' context while it is the same.
  const showNotice = useCallback((notice: string) => applyChange(context, { notice }), [context]);
  const configuration = bootstrapResult?.configuration;

  // Once per page, even when strict mode runs effects twice in development.
  useEffect(() => {
    if (bootStarted.current) return;
    bootStarted.current = true;
    void boot(context);
  }, [context]);

  useEffect(() => {
    if (bootstrapResult === undefined) return;
    return startRepeatingTask(() => healthCheck(context), HEALTH_INTERVAL_MS);
  }, [context, bootstrapResult, devices]);

  useEffect(() => {
    const online = () => void healthCheck(context);
    const offline = () => applyChange(context, { connectivity: 'OFFLINE' });
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    return () => {
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
    };
  }, [context, devices]);

  useEffect(() => devices.barcodeScanner.onBarcode((code) => receiveBarcode(context, code)), [context, devices]);

  useEffect(() => {
    if (configuration === undefined) return;
    const checker = makeUpdateChecker(configuration.apiBaseUrl);
    const check = () => void checker.check().then((updateResult) => applyChange(context, { updateResult }));
    check();
    const interval = setInterval(check, UPDATE_INTERVAL_MS);
    return () => clearInterval(interval);
  }, [context, configuration, makeUpdateChecker]);

  useEffect(() => {
    const current = context.shell.get();
    const client = context.holders.apiClient;
    const configuration = current.bootstrapResult?.configuration;
    if (!syncLoopWanted(current, client) || client === undefined || !namesTerminal(configuration)) return;
    return startSyncLoop(context, client, configuration.terminalId);
  }, [context, bootstrapResult, connectivity, screen, user]);

  // Registered again after every redraw, so it always acts on the current state.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => handleShortcut(context, event, document);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  if (screen === 'BOOT') return <LoadingScreen error={state.error} />;
  if (bootstrapResult === undefined || configuration === undefined) {
    return <LoadingScreen error={state.error !== '' ? state.error : 'Banco local indisponível'} />;
  }
  const deviceId = bootstrapResult.device.deviceId;
  const logout = () => signOutFromScreen(context);

  if (screen === 'LOGIN') {
    return (
      <LoginScreen
        configuration={configuration}
        deviceId={deviceId}
        native={bootstrapResult.native}
        error={state.error}
        onLogin={(email, password, apiBaseUrl) => signIn(context, email, password, apiBaseUrl)}
      />
    );
  }
  if (screen === 'SETUP') {
    return (
      <SetupScreen
        companies={state.companies}
        units={state.units}
        deviceId={deviceId}
        error={state.error}
        notice={state.notice}
        catalogueLoading={state.catalogueLoading}
        onActivate={(companyId, unitId, terminalId) => activateTerminal(context, companyId, unitId, terminalId)}
        onLogout={logout}
      />
    );
  }
  if (screen === 'RECOVERY') {
    return (
      <RecoveryScreen
        configuration={configuration}
        deviceId={deviceId}
        sync={state.sync}
        online={connectivity === 'ONLINE'}
        error={state.error}
        onReset={(reason, confirmation) => resetAsNew(context, reason, confirmation)}
        onLogout={logout}
      />
    );
  }

  const client = context.holders.apiClient;
  const workspace =
    client !== undefined && configuration.terminalId && configuration.businessUnitId ? (
      <PosWorkspace
        api={client}
        store={context.store}
        ids={{
          terminalId: configuration.terminalId,
          businessUnitId: configuration.businessUnitId,
          companyId: configuration.companyId || state.snapshot?.companyId || '',
        }}
        identity={{ userId: user?.id ?? '', deviceId }}
        shell={counterFacts}
        catalogue={context.catalogue}
        barcodeEvent={state.barcodeEvent}
        diagnostics={{ sync: state.sync, updateLabel: updateLabel(state.updateResult), deviceHealth: state.deviceHealth }}
        notice={state.notice}
        onNotice={showNotice}
      />
    ) : (
      <div className="pos-workspace" />
    );

  return (
    <TerminalShell
      bootstrapResult={bootstrapResult}
      user={user}
      connectivity={connectivity}
      sync={state.sync}
      error={state.error}
      onDismissError={() => applyChange(context, { error: '' })}
      onToggleFullscreen={() => toggleFullscreen(context)}
      onOpenDeviceCenter={() => openDeviceCenter(context)}
      onSignOut={logout}
      workspace={workspace}
      updateBanner={
        <UpdateBanner
          result={state.updateResult}
          dismissedVersion={state.dismissedUpdateVersion}
          onDownload={() => downloadUpdate(context)}
          onDismiss={(version) => applyChange(context, { dismissedUpdateVersion: version })}
        />
      }
      deviceCenter={
        state.settingsOpen ? (
          <DeviceCenter
            configuration={configuration}
            deviceId={deviceId}
            diagnostics={{
              logs: state.logs,
              sync: state.sync,
              syncMetrics: state.syncMetrics,
              snapshot: state.snapshot,
              failures: state.failures,
              canReprocess: canReprocess(context),
            }}
            shell={{
              onRetry: (eventId) => reprocessEvent(context, eventId),
              onSave: (next) => saveSettings(context, next),
              onChangeTerminal: () => changeTerminal(context),
              onResetAsNew: (reason, confirmation) => resetAsNew(context, reason, confirmation),
              onClose: () => applyChange(context, { settingsOpen: false }),
              onLogout: () => signOut(context),
            }}
          />
        ) : null
      }
    />
  );
}
