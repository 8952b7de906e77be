// The error bar, and the notice bar shown only while there is no error.

interface MessageBarsProps {
  errorText: string;
  notice: string;
  onCloseError: () => void;
  onCloseNotice: () => void;
}

export function MessageBars({ errorText, notice, onCloseError, onCloseNotice }: MessageBarsProps) {
  if (errorText !== '') {
    return (
      <div className="pos-error" role="alert">
        <span>{errorText}</span>
        <button type="button" aria-label="Fechar erro" onClick={onCloseError}>
          ×
        </button>
      </div>
    );
  }
  if (notice !== '') {
    return (
      <div className="pos-notice" role="status">
        <span>{notice}</span>
        <button type="button" aria-label="Fechar aviso" onClick={onCloseNotice}>
          ×
        </button>
      </div>
    );
  }
  return null;
}
