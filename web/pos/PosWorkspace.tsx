// The counter screen: one component holds the sale screen's state and draws
// the three views (sale, cash, history) between the navigation bar and the
// diagnostics strip.

import { useState } from 'react';
import type { PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export type { BarcodeEvent, OfflineIdentity, PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export function PosWorkspace(props: PosWorkspaceProps) {
  const [view, setView] = useState<PosView>('SALE');
  const [errorText, setErrorText] = useState('');
  const failedDevices = props.deviceHealth.filter((entry) => entry.status === 'ERROR').length;

  return (
    <div className="pos-workspace">
      <nav className="pos-nav">
        <button type="button" className={view === 'SALE' ? 'active' : ''} onClick={() => setView('SALE')}>
          F3 · Venda
        </button>
        <button type="button" className={view === 'CASH' ? 'active' : ''} onClick={() => setView('CASH')}>
          F4 · Caixa
        </button>
        <button type="button" className={view === 'HISTORY' ? 'active' : ''} onClick={() => setView('HISTORY')}>
          F6 · Histórico
        </button>
        <span className="cash-closed">Caixa fechado</span>
      </nav>
      {errorText !== '' ? (
        <div className="pos-error" role="alert">
          <span>{errorText}</span>
          <button type="button" aria-label="Fechar erro" onClick={() => setErrorText('')}>
            ×
          </button>
        </div>
      ) : props.notice !== '' ? (
        <div className="pos-notice" role="status">
          <span>{props.notice}</span>
          <button type="button" aria-label="Fechar aviso" onClick={() => props.onNotice('')}>
            ×
          </button>
        </div>
      ) : null}
      {view === 'SALE' && <section className="sale-layout" />}
      {view === 'CASH' && <section className="cash-layout" />}
      {view === 'HISTORY' && <section className="history-layout" />}
      <footer className="pos-diagnostics">
        <span>{props.sync.pending} sincronizações pendentes</span>
        <span>Atualização {props.updateLabel}</span>
        <span>{failedDevices} dispositivos com erro</span>
      </footer>
    </div>
  );
}
