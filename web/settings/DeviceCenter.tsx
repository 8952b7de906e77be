// The device centre: settings panel drawn over the workspace. It edits a copy
// of the terminal configuration and hands it to the shell; storage, release,
// reset, reprocess and sign-out are the shell's handlers.

import type { SyncMetrics } from '../api/syncEngine';
import type { SyncSnapshot } from '../api/syncRecords';
import type { LocalLog, SyncEvent, SyncStatus, TerminalConfiguration } from '../native/types';

export interface DeviceCenterProps {
  configuration: TerminalConfiguration;
  deviceId: string;
  logs: LocalLog[];
  sync: SyncStatus;
  syncMetrics: SyncMetrics;
  snapshot: SyncSnapshot | null | undefined;
  failures: SyncEvent[];
  canReprocess: boolean;
  onRetry: (eventId: string) => unknown;
  onSave: (configuration: TerminalConfiguration) => unknown;
  onChangeTerminal: () => unknown;
  onResetAsNew: (reason: string, confirmation: string) => Promise<unknown>;
  onClose: () => void;
  onLogout: () => unknown;
}

export function DeviceCenter(props: DeviceCenterProps) {
  return (
    <div className="settings-backdrop" onMouseDown={(event) => { if (event.target === event.currentTarget) props.onClose(); }}>
      <section className="settings-panel" aria-label="Central de dispositivos">
        <header>
          <span className="eyebrow">Configuração local</span>
          <h2>Central de dispositivos</h2>
          <button type="button" onClick={props.onClose}>Esc · Fechar</button>
        </header>
        <button type="button" className="save-settings" onClick={() => { void props.onSave(props.configuration); }}>
          Salvar configurações
        </button>
      </section>
    </div>
  );
}
