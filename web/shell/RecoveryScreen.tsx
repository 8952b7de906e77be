// Recovery: the binding is gone while local operations still wait; archive
// them and prepare this computer for another terminal.

import { useState } from 'react';
import type { SyncStatus, TerminalConfiguration } from '../native/types';
import { resetConfirmationPhrase, resetInputsAccepted } from './terminalRelease';
import { TerminalBrand } from './widgets';

export interface RecoveryScreenProps {
  configuration: TerminalConfiguration;
  deviceId: string;
  sync: SyncStatus;
  online: boolean;
  error: string;
  onReset: (reason: string, confirmation: string) => Promise<unknown>;
  onLogout: () => unknown;
}

export function RecoveryScreen({ configuration, deviceId, sync, online, error, onReset, onLogout }: RecoveryScreenProps) {
  const [reason, setReason] = useState('Computador permanente de homologação');
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const phrase = resetConfirmationPhrase(deviceId);
  const total = sync.pending + sync.failed + sync.deadLetter;
  const ready = !busy && online && resetInputsAccepted(reason, confirmation, deviceId);

  const reset = () => {
    setBusy(true);
    void onReset(reason, confirmation).finally(() => setBusy(false));
  };

  return (
    <main className="recovery-shell">
      <section className="recovery-card">
        <TerminalBrand subtitle="PDV Desktop · Homologação" />
        <span className="eyebrow">Recuperação necessária</span>
        <h1>Preparar este computador para outro terminal</h1>
        <p className="recovery-lead">
          O vínculo local com {configuration.terminalName ? <strong>{configuration.terminalName}</strong> : 'o terminal anterior'} não
          está mais disponível. Existem {total} operação(ões) locais que impedem a troca automática.
        </p>
        <div className="recovery-summary">
          <span>
            <strong>{sync.pending}</strong> pendentes
          </span>
          <span>
            <strong>{sync.failed}</strong> falhas
          </span>
          <span>
            <strong>{sync.deadLetter}</strong> não processadas
          </span>
        </div>
        <p className="recovery-assurance">
          <strong>O que acontecerá</strong> As operações serão preservadas em um arquivo interno de auditoria; os dados locais
          do cliente anterior serão limpos; e o identificador deste computador será mantido. Depois, basta entrar novamente e
          selecionar a nova empresa, unidade e terminal.
        </p>
        <label>
          Motivo
          <input name="reason" value={reason} onChange={(event) => setReason(event.target.value)} />
        </label>
        <label>
          <span>
            Para confirmar, digite <strong>{phrase}</strong>
          </span>
          <input
            name="confirmation"
            autoComplete="off"
            value={confirmation}
            onChange={(event) => setConfirmation(event.target.value)}
          />
        </label>
        {!online && <p className="form-error">Conecte este computador à internet para autorizar o reset.</p>}
        {error !== '' && <p className="form-error">{error}</p>}
        <div className="recovery-actions">
          <button type="button" className="secondary" onClick={() => void onLogout()}>
            Voltar ao login
          </button>
          <button type="button" disabled={!ready} onClick={reset}>
            {busy ? 'Preparando…' : 'Arquivar pendências e trocar cliente'}
          </button>
        </div>
        <small>Dispositivo permanente: {deviceId}</small>
      </section>
    </main>
  );
}
