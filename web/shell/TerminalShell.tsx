// The frame of the workspace: header with the pills and buttons, the
// counter screen, the update banner, the footer and the device centre.

import type { ReactNode } from 'react';
import type { AuthUser } from '../api/records';
import type { BootstrapResult, SyncStatus } from '../native/types';
import type { ConnectivityState } from './shellState';
import { StatusPill, TerminalBrand } from './widgets';

export interface TerminalShellProps {
  bootstrapResult: BootstrapResult;
  user: AuthUser | undefined;
  connectivity: ConnectivityState;
  sync: SyncStatus;
  error: string;
  onDismissError: () => void;
  onToggleFullscreen: () => unknown;
  onOpenDeviceCenter: () => unknown;
  onSignOut: () => unknown;
  workspace: ReactNode;
  updateBanner: ReactNode;
  deviceCenter: ReactNode;
}

export function TerminalShell(props: TerminalShellProps) {
  const { bootstrapResult, user, connectivity, sync, error } = props;
  const configuration = bootstrapResult.configuration;
  const name = user?.name ?? '';
  const queueState = sync.failed !== 0 || sync.deadLetter !== 0 ? 'OFFLINE' : 'ONLINE';
  return (
    <div className={`terminal-shell ${configuration.touchMode ? 'touch-mode' : 'keyboard-mode'}`}>
      <header className="terminal-header">
        <TerminalBrand subtitle="PDV Desktop" />
        <div className="terminal-context">
          <strong>{configuration.businessUnitName}</strong>
          <span>{configuration.terminalName}</span>
        </div>
        <StatusPill state={connectivity} label={connectivity === 'ONLINE' ? 'API online' : 'Modo offline'} />
        <StatusPill state={queueState} label={`${sync.pending} pendente(s)`} />
        <button type="button" className="header-button" onClick={() => void props.onToggleFullscreen()}>
          F11 · Tela cheia
        </button>
        <button type="button" className="device-center-button" onClick={() => void props.onOpenDeviceCenter()}>
          F2 · Dispositivos
        </button>
        <button type="button" className="operator-button" onClick={() => void props.onOpenDeviceCenter()}>
          <span className="operator-badge">{name.charAt(0).toLocaleUpperCase('pt-BR')}</span>
          {name}
        </button>
        <button type="button" className="header-logout-button" onClick={() => void props.onSignOut()}>
          Sair
        </button>
      </header>
      {error !== '' && (
        <div className="shell-error" role="alert">
          <span>{error}</span>
          <button type="button" aria-label="Fechar erro" onClick={props.onDismissError}>
            ×
          </button>
        </div>
      )}
      {props.workspace}
      {props.updateBanner}
      <footer className="terminal-footer">
        <span>Dispositivo {bootstrapResult.device.deviceId.slice(0, 12)}</span>
        <span>{bootstrapResult.native ? 'SQLite local ativo' : 'Modo navegador simulado'}</span>
        <span>Banco: {bootstrapResult.databasePath}</span>
      </footer>
      {props.deviceCenter}
    </div>
  );
}
