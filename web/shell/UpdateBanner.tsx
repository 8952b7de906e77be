// The offer of a newer version, inside the terminal shell.

import type { UpdateCheckResult } from '../update/updateChecker';

export interface UpdateBannerProps {
  result: UpdateCheckResult | undefined;
  dismissedVersion: string;
  onDownload: () => unknown;
  onDismiss: (version: string) => void;
}

export function UpdateBanner({ result, dismissedVersion, onDownload, onDismiss }: UpdateBannerProps) {
  if (result?.status !== 'AVAILABLE' || result.availableVersion === dismissedVersion) return null;
  return (
    <div className="update-available" role="status" aria-live="polite">
      <div>
        <strong>Nova versão {result.availableVersion} do PDV disponível</strong>
        <span>
          Você está na {result.currentVersion}. Instale ao fechar o caixa: as vendas e o cadastro do terminal são mantidos.
        </span>
      </div>
      <button type="button" onClick={() => void onDownload()}>
        Baixar atualização
      </button>
      <button
        type="button"
        className="update-dismiss"
        aria-label="Lembrar depois"
        onClick={() => onDismiss(result.availableVersion ?? '')}
      >
        Depois
      </button>
    </div>
  );
}
