// The device centre: the settings panel drawn over the workspace. It edits a
// copy of the terminal configuration, tests the configured printer and TEF
// without charging anything, and hands the edited copy to the shell to save.
// Storage, release, reset, reprocess and sign-out are the shell's handlers;
// their failures come back here and are shown beside the button pressed. The
// panel draws its store (deviceCenterState.ts); presses run the flows of
// deviceCenterFlows.ts or apply the named changes beside the state.

import type { TerminalConfiguration } from '../native/types';
import { hasUnsyncedEvents } from '../native/syncCounters';
import { useScreenStore } from '../ui/screenStore';
import { ConnectivitySection } from './ConnectivitySection';
import { applyChange, perform, type DeviceCenterShell } from './deviceCenterContext';
import {
  changeTerminal,
  configureAutomatically,
  confirmReset,
  loadPrinters,
  logout,
  retryEvent,
  runTefTest,
  runTestPage,
  saveConfiguration,
} from './deviceCenterFlows';
import { edited, printerChosen, RESET_CLOSED, RESET_OPENED, tefModeChosen, type DeviceCenterChange } from './deviceCenterState';
import type { DeviceCheckContext } from './deviceChecks';
import { DiagnosticsSection, type DeviceCenterDiagnostics } from './DiagnosticsSection';
import { HardwareNotice } from './HardwareNotice';
import { PrinterSection } from './PrinterSection';
import { ResetBox } from './ResetBox';
import { resetPhrase } from './resetPhrase';
import { TefSection } from './TefSection';
import { useDeviceCenter } from './useDeviceCenter';

export interface DeviceCenterProps {
  /** The configuration in use when the panel opened: the fields edit a copy of it. */
  configuration: TerminalConfiguration;
  /** This device's id, which the reset phrase is made of. */
  deviceId: string;
  diagnostics: DeviceCenterDiagnostics;
  /** The shell's handlers the flows call, and the closing of the panel, which cannot fail. */
  shell: DeviceCenterShell & { onClose: () => void };
  /** The printers and TEF the tests reach; the real devices unless a test gives others. */
  deviceChecks?: DeviceCheckContext;
}

export { CHANGE_TERMINAL_QUESTION } from './deviceCenterFlows';

export function DeviceCenter(props: DeviceCenterProps) {
  const { diagnostics, shell } = props;
  const context = useDeviceCenter(props.configuration, shell, props.deviceChecks);
  const { center } = context;
  const state = useScreenStore(center);
  const change = (next: DeviceCenterChange) => applyChange(context, next);
  const edit = (patch: Partial<TerminalConfiguration>) => change(edited(center.get(), patch));

  const unsynced = hasUnsyncedEvents(diagnostics.sync);
  return (
    <div
      className="settings-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) shell.onClose();
      }}
    >
      <aside className="settings-panel" role="dialog" aria-modal="true" aria-labelledby="device-center-title">
        <header className="settings-header">
          <div>
            <span className="eyebrow">Configuração local</span>
            <h2 id="device-center-title">Central de dispositivos</h2>
          </div>
          <button type="button" className="secondary" onClick={shell.onClose}>
            Esc · Fechar
          </button>
        </header>
        <div className="settings-content">
          <section className="settings-form" aria-label="Configurações">
            <ConnectivitySection configuration={state.edited} onEdit={edit} />
            <PrinterSection
              configuration={state.edited}
              printers={state.printers}
              notice={state.printerNotice}
              loadingPrinters={state.loadingPrinters}
              testingPrinter={state.testingPrinter}
              onEdit={edit}
              onChoosePrinter={(printerName) => change(printerChosen(center.get(), printerName))}
              onConfigureAutomatically={() => void perform(context, configureAutomatically)}
              onRefreshPrinters={() => void perform(context, loadPrinters)}
              onPrintTestPage={() => void perform(context, runTestPage)}
            />
            <TefSection
              configuration={state.edited}
              notice={state.tefNotice}
              testingTef={state.testingTef}
              onEdit={edit}
              onChooseMode={(tefMode) => change(tefModeChosen(center.get(), tefMode))}
              onTest={() => void perform(context, runTefTest)}
            />
            <div className="settings-actions">
              <button type="button" className="save-settings" onClick={() => void perform(context, saveConfiguration)}>
                Salvar configurações
              </button>
              <button
                type="button"
                className="change-terminal-button"
                disabled={unsynced}
                title={unsynced ? 'Resolva as sincronizações pendentes antes de trocar o terminal' : 'Selecionar novamente o contexto operacional'}
                onClick={() => void perform(context, changeTerminal)}
              >
                Trocar empresa, unidade ou terminal
              </button>
              <button type="button" className="logout-button" onClick={() => void perform(context, logout)}>
                Encerrar sessão local
              </button>
            </div>
            <HardwareNotice notice={state.actionNotice} />
            <ResetBox
              phrase={resetPhrase(props.deviceId)}
              open={state.resetOpen}
              reason={state.resetReason}
              confirmation={state.resetConfirmation}
              resetting={state.resetting}
              notice={state.resetNotice}
              onOpen={() => change(RESET_OPENED)}
              onCancel={() => change(RESET_CLOSED)}
              onReason={(resetReason) => change({ resetReason })}
              onConfirmation={(resetConfirmation) => change({ resetConfirmation })}
              onConfirm={() => void perform(context, confirmReset)}
            />
          </section>
          <DiagnosticsSection
            {...diagnostics}
            retryNotice={state.retryNotice}
            onRetry={(eventId) => void perform(context, retryEvent, eventId)}
          />
        </div>
      </aside>
    </div>
  );
}
