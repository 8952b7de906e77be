import { HardwareNotice } from './HardwareNotice';
import type { Notice } from './notice';
import { canConfirmReset } from './resetPhrase';

interface Props {
  phrase: string;
  open: boolean;
  reason: string;
  confirmation: string;
  resetting: boolean;
  notice: Notice | null;
  onOpen: () => void;
  onCancel: () => void;
  onReason: (reason: string) => void;
  onConfirmation: (confirmation: string) => void;
  onConfirm: () => void;
}

export function ResetBox(props: Props) {
  const { phrase, open, reason, confirmation, resetting } = props;
  return (
    <div className="reset-terminal-box">
      <h3>Recuperação e reset</h3>
      <p>
        Use somente quando as operações do terminal anterior não devem mais ser enviadas. Elas serão preservadas em um arquivo interno
        auditável.
      </p>
      {!open ? (
        <button type="button" className="danger-outline-button" onClick={props.onOpen}>
          Resetar este dispositivo como novo
        </button>
      ) : (
        <>
          <label className="field">
            <span>Motivo obrigatório</span>
            <input
              name="resetReason"
              value={reason}
              placeholder="Ex.: máquina usada somente para homologação"
              onChange={(event) => props.onReason(event.target.value)}
            />
          </label>
          <label className="field">
            <span>Digite {phrase}</span>
            <input
              name="resetConfirmation"
              value={confirmation}
              autoComplete="off"
              spellCheck={false}
              onChange={(event) => props.onConfirmation(event.target.value)}
            />
          </label>
          <div className="reset-actions">
            <button type="button" className="secondary" onClick={props.onCancel}>
              Cancelar
            </button>
            <button
              type="button"
              className="danger-button"
              disabled={!canConfirmReset({ reason, confirmation, resetting }, phrase)}
              onClick={props.onConfirm}
            >
              {resetting ? 'Resetando…' : 'Confirmar reset seguro'}
            </button>
          </div>
          <HardwareNotice notice={props.notice} />
        </>
      )}
    </div>
  );
}
