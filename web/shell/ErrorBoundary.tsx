// The fatal error screen: a failure while drawing ends here, logged, with a
// way back through a reload.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { failureMessage } from '../native/failureMessage';
import { localStore, type LocalStore } from '../native/localStore';
import { returnToLogin } from './session';

interface ErrorBoundaryProps {
  children: ReactNode;
  store?: LocalStore;
  reload?: () => void;
}

interface ErrorBoundaryState {
  failure: unknown;
  reference: string;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failure: undefined, reference: '' };

  static getDerivedStateFromError(failure: unknown): ErrorBoundaryState {
    return { failure: failure ?? new Error('Falha desconhecida'), reference: new Date().toISOString() };
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    const store = this.props.store ?? localStore;
    void store
      .appendLocalLog('ERROR', 'renderer', 'Falha inesperada na interface do PDV', {
        message: failureMessage(failure),
        stack: failure instanceof Error ? (failure.stack ?? '') : '',
        componentStack: info.componentStack ?? '',
      })
      .catch(() => undefined);
  }

  private reload = () => (this.props.reload ?? (() => window.location.reload()))();

  override render(): ReactNode {
    if (this.state.failure === undefined) return this.props.children;
    const store = this.props.store ?? localStore;
    return (
      <main className="fatal-error-screen">
        <div className="fatal-error-mark">!</div>
        <span className="eyebrow">Recuperação do terminal</span>
        <h1>O PDV encontrou um problema.</h1>
        <p>A operação foi interrompida com segurança. Recarregue o aplicativo ou volte ao login para renovar a sessão.</p>
        <div className="fatal-error-actions">
          <button type="button" onClick={this.reload}>
            Recarregar aplicativo
          </button>
          <button type="button" className="secondary" onClick={() => void returnToLogin({ store, reload: this.reload })}>
            Voltar ao login
          </button>
        </div>
        <small>
          Referência {this.state.reference} · {failureMessage(this.state.failure)}
        </small>
      </main>
    );
  }
}
