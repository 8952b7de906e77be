// The three small widgets the screens share.

import type { ConnectivityState } from './shellState';

export function LoadingScreen({ error }: { error: string }) {
  return (
    <main className="loading-screen" aria-live="polite">
      <div className="loading-mark">
        <img src="/brand/torvin-mark.png" alt="" />
      </div>
      <h1>Preparando terminal</h1>
      <p>{error !== '' ? error : 'Abrindo banco local e verificando dispositivos…'}</p>
    </main>
  );
}

export function TerminalBrand({ className = '', subtitle }: { className?: string; subtitle: string }) {
  return (
    <div className={`terminal-brand ${className}`.trim()}>
      <img src="/brand/torvin-signature-dark.png" alt="TORVIN" />
      <small>{subtitle}</small>
    </div>
  );
}

export function StatusPill({ state, label }: { state: ConnectivityState; label: string }) {
  return (
    <span className={`status-pill ${state.toLowerCase()}`}>
      <span className="status-dot" />
      {label}
    </span>
  );
}
