// The sign-in screen: e-mail, password and the ERP's address.

import { useState, type FormEvent } from 'react';
import type { TerminalConfiguration } from '../native/types';
import { TerminalBrand } from './widgets';

export interface LoginScreenProps {
  configuration: TerminalConfiguration;
  deviceId: string;
  native: boolean;
  error: string;
  onLogin: (email: string, password: string, apiBaseUrl: string) => Promise<unknown>;
}

export function LoginScreen({ configuration, deviceId, native, error, onLogin }: LoginScreenProps) {
  const [busy, setBusy] = useState(false);
  const [apiBaseUrl, setApiBaseUrl] = useState(configuration.apiBaseUrl);

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const fields = new FormData(event.currentTarget);
    const email = fields.get('email');
    const password = fields.get('password');
    const address = fields.get('apiBaseUrl');
    if (typeof email !== 'string' || typeof password !== 'string' || typeof address !== 'string') return;
    setBusy(true);
    void onLogin(email, password, address).finally(() => setBusy(false));
  };

  return (
    <main className="access-shell">
      <section className="access-hero">
        <TerminalBrand className="large" subtitle="PDV Desktop" />
        <span className="eyebrow">Operação resiliente</span>
        <h1>
          Seu caixa.
          <br />
          Sempre disponível.
        </h1>
        <p>Aplicativo local preparado para equipamentos, sincronização e operação offline-first.</p>
        <footer>
          <span>{native ? 'SQLite nativo' : 'Simulador web'}</span>
          <span>Dispositivo {deviceId.slice(0, 12)}</span>
        </footer>
      </section>
      <section className="access-panel">
        <form onSubmit={submit}>
          <span className="eyebrow">Identificação</span>
          <h2>Entrar no terminal</h2>
          <label>
            E-mail
            <input name="email" type="email" autoComplete="username" autoFocus required />
          </label>
          <label>
            Senha
            <input name="password" type="password" autoComplete="current-password" required />
          </label>
          <label>
            API central
            <input
              name="apiBaseUrl"
              type="url"
              autoComplete="url"
              required
              value={apiBaseUrl}
              onChange={(event) => setApiBaseUrl(event.target.value)}
            />
          </label>
          {error !== '' && <p className="form-error">{error}</p>}
          <button type="submit" disabled={busy}>
            {busy ? 'Conectando…' : 'Entrar'}
          </button>
          <small>A URL fica salva somente nesta instalação.</small>
        </form>
      </section>
    </main>
  );
}
