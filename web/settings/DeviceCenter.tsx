// The device centre: the settings panel drawn over the workspace. It edits a
// copy of the terminal configuration, tests the configured printer and TEF
// without charging anything, and hands the edited copy to the shell to save.
// Storage, release, reset, reprocess and sign-out are the shell's handlers;
// their failures come back here and are shown beside the button pressed.

import { useEffect, useRef, useState } from 'react';
import { failureText } from '../api/failureText';
import type { SyncMetrics } from '../api/syncEngine';
import type { SyncSnapshot } from '../api/syncRecords';
import type { PrinterInfo } from '../devices';
import type { LocalLog, SyncEvent, SyncStatus, TerminalConfiguration } from '../native/types';
import { ConnectivitySection } from './ConnectivitySection';
import { defaultDeviceTestContext } from './deviceTestContext';
import {
  CHECKING_TEF,
  CONSULTING_QUEUES,
  SENDING_TEST_PAGE,
  configurePrinterAutomatically,
  printTestPage,
  refreshPrinters,
  testTefCommunication,
  type DeviceTestContext,
} from './deviceTests';
import { DiagnosticsSection } from './DiagnosticsSection';
import { withAutomaticPrinter, withTefMode } from './editedConfiguration';
import { HardwareNotice } from './HardwareNotice';
import { failure, info, type Notice } from './notice';
import { PrinterSection } from './PrinterSection';
import { ResetBox } from './ResetBox';
import { resetPhrase } from './resetPhrase';
import { hasUnsyncedEvents } from '../native/syncCounters';
import { TefSection } from './TefSection';

export interface DeviceCenterProps {
  configuration: TerminalConfiguration;
  deviceId: string;
  /** Newest first, as the shell loaded them when it opened the panel. */
  logs: LocalLog[];
  sync: SyncStatus;
  syncMetrics: SyncMetrics;
  snapshot: SyncSnapshot | null | undefined;
  /** Failed and dead-letter outbox events. */
  failures: SyncEvent[];
  canReprocess: boolean;
  onRetry: (eventId: string) => unknown;
  onSave: (configuration: TerminalConfiguration) => unknown;
  onChangeTerminal: () => unknown;
  onResetAsNew: (reason: string, confirmation: string) => unknown;
  onClose: () => void;
  onLogout: () => unknown;
  /** The printers and TEF the tests reach; the real devices unless a test gives others. */
  deviceTests?: DeviceTestContext;
}

export const CHANGE_TERMINAL_QUESTION = 'Deseja selecionar novamente a empresa, a unidade e o terminal deste dispositivo?';

/** Runs a shell handler and gives its failure text, or null when it completed. */
async function settle(handler: () => unknown, fallback: string): Promise<string | null> {
  try {
    await handler();
    return null;
  } catch (error) {
    return failureText(error, fallback);
  }
}

export function DeviceCenter(props: DeviceCenterProps) {
  const devices = props.deviceTests ?? defaultDeviceTestContext;
  const [editedConfiguration, setEditedConfiguration] = useState<TerminalConfiguration>(props.configuration);
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [printerNotice, setPrinterNotice] = useState<Notice | null>(null);
  const [tefNotice, setTefNotice] = useState<Notice | null>(null);
  const [loadingPrinters, setLoadingPrinters] = useState(false);
  const [testingPrinter, setTestingPrinter] = useState(false);
  const [testingTef, setTestingTef] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const [resetReason, setResetReason] = useState('');
  const [resetConfirmation, setResetConfirmation] = useState('');
  const [resetting, setResetting] = useState(false);
  const [actionNotice, setActionNotice] = useState<Notice | null>(null);
  const [retryNotice, setRetryNotice] = useState<Notice | null>(null);
  const [resetNotice, setResetNotice] = useState<Notice | null>(null);

  const edit = (patch: Partial<TerminalConfiguration>) => setEditedConfiguration((current) => ({ ...current, ...patch }));

  const loadPrinters = async () => {
    setLoadingPrinters(true);
    const outcome = await refreshPrinters(devices);
    if (outcome.printers) setPrinters(outcome.printers);
    setPrinterNotice(outcome.notice);
    setLoadingPrinters(false);
  };

  // One load per opening (a second effect run under StrictMode would only
  // join the same host call, but the panel asks once).
  const openedLoad = useRef(false);
  useEffect(() => {
    if (openedLoad.current) return;
    openedLoad.current = true;
    void loadPrinters();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs once when the panel opens, by design
  }, []);

  const configureAutomatically = async () => {
    setLoadingPrinters(true);
    setPrinterNotice(info(CONSULTING_QUEUES));
    const outcome = await configurePrinterAutomatically(devices);
    if (outcome.printers) setPrinters(outcome.printers);
    const { choice } = outcome;
    if (choice != null) setEditedConfiguration((current) => withAutomaticPrinter(current, choice));
    setPrinterNotice(outcome.notice);
    setLoadingPrinters(false);
  };

  const runTestPage = async () => {
    if (editedConfiguration.printerMode === 'SYSTEM') {
      setTestingPrinter(true);
      setPrinterNotice(info(SENDING_TEST_PAGE));
    }
    setPrinterNotice(await printTestPage(devices, editedConfiguration));
    setTestingPrinter(false);
  };

  const runTefTest = async () => {
    setTestingTef(true);
    setTefNotice(info(CHECKING_TEF));
    setTefNotice(await testTefCommunication(devices, editedConfiguration));
    setTestingTef(false);
  };

  const save = async () => {
    setActionNotice(null);
    const text = await settle(() => props.onSave(editedConfiguration), 'Falha ao salvar as configurações');
    if (text != null) setActionNotice(failure(text));
  };

  const changeTerminal = async () => {
    if (!window.confirm(CHANGE_TERMINAL_QUESTION)) return;
    setActionNotice(null);
    const text = await settle(props.onChangeTerminal, 'Falha ao liberar o terminal');
    if (text != null) setActionNotice(failure(text));
  };

  const logout = async () => {
    setActionNotice(null);
    const text = await settle(props.onLogout, 'Falha ao encerrar a sessão');
    if (text != null) setActionNotice(failure(text));
  };

  const retry = async (eventId: string) => {
    setRetryNotice(null);
    const text = await settle(() => props.onRetry(eventId), 'Falha ao reprocessar o evento');
    if (text != null) setRetryNotice(failure(text));
  };

  const confirmReset = async () => {
    setResetting(true);
    setResetNotice(null);
    const text = await settle(() => props.onResetAsNew(resetReason, resetConfirmation), 'Não foi possível resetar o terminal');
    if (text != null) setResetNotice(failure(text));
    setResetting(false);
  };

  const closeReset = () => {
    setResetOpen(false);
    setResetReason('');
    setResetConfirmation('');
    setResetNotice(null);
  };

  const unsynced = hasUnsyncedEvents(props.sync);
  return (
    <div
      className="settings-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <aside className="settings-panel" role="dialog" aria-modal="true" aria-labelledby="device-center-title">
        <header className="settings-header">
          <div>
            <span className="eyebrow">Configuração local</span>
            <h2 id="device-center-title">Central de dispositivos</h2>
          </div>
          <button type="button" className="secondary" onClick={props.onClose}>
            Esc · Fechar
          </button>
        </header>
        <div className="settings-content">
          <section className="settings-form" aria-label="Configurações">
            <ConnectivitySection configuration={editedConfiguration} onEdit={edit} />
            <PrinterSection
              configuration={editedConfiguration}
              printers={printers}
              notice={printerNotice}
              loadingPrinters={loadingPrinters}
              testingPrinter={testingPrinter}
              onEdit={edit}
              onChoosePrinter={(printerName) => {
                edit({ printerName });
                setPrinterNotice(null);
              }}
              onConfigureAutomatically={() => void configureAutomatically()}
              onRefreshPrinters={() => void loadPrinters()}
              onPrintTestPage={() => void runTestPage()}
            />
            <TefSection
              configuration={editedConfiguration}
              notice={tefNotice}
              testingTef={testingTef}
              onEdit={edit}
              onChooseMode={(tefMode) => {
                setEditedConfiguration((current) => withTefMode(current, tefMode));
                setTefNotice(null);
              }}
              onTest={() => void runTefTest()}
            />
            <div className="settings-actions">
              <button type="button" className="save-settings" onClick={() => void save()}>
                Salvar configurações
              </button>
              <button
                type="button"
                className="change-terminal-button"
                disabled={unsynced}
                title={unsynced ? 'Resolva as sincronizações pendentes antes de trocar o terminal' : 'Selecionar novamente o contexto operacional'}
                onClick={() => void changeTerminal()}
              >
                Trocar empresa, unidade ou terminal
              </button>
              <button type="button" className="logout-button" onClick={() => void logout()}>
                Encerrar sessão local
              </button>
            </div>
            <HardwareNotice notice={actionNotice} />
            <ResetBox
              phrase={resetPhrase(props.deviceId)}
              open={resetOpen}
              reason={resetReason}
              confirmation={resetConfirmation}
              resetting={resetting}
              notice={resetNotice}
              onOpen={() => setResetOpen(true)}
              onCancel={closeReset}
              onReason={setResetReason}
              onConfirmation={setResetConfirmation}
              onConfirm={() => void confirmReset()}
            />
          </section>
          <DiagnosticsSection
            sync={props.sync}
            syncMetrics={props.syncMetrics}
            snapshot={props.snapshot}
            failures={props.failures}
            canReprocess={props.canReprocess}
            logs={props.logs}
            retryNotice={retryNotice}
            onRetry={(eventId) => void retry(eventId)}
          />
        </div>
      </aside>
    </div>
  );
}
