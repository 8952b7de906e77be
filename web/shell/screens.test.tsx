// @vitest-environment happy-dom
// The shell's screens and widgets as the operator sees them: the pills, the
// recovery screen's reset button, the sign-in form while it works, the fatal
// error screen and the mounting point.

import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { localStore } from '../native/localStore';
import type { BootstrapResult, SyncStatus, TerminalConfiguration } from '../native/types';
import { ErrorBoundary } from './ErrorBoundary';
import { LoginScreen } from './LoginScreen';
import { mountApp } from './mount';
import { RecoveryScreen } from './RecoveryScreen';
import { TerminalShell } from './TerminalShell';
import { seedLocalStore, storedSession } from './testing/shellTestContext';

afterEach(() => cleanup());

const DEVICE_ID = '0123456789abcdef0123456789abc0de';
const configuration = { apiBaseUrl: 'http://erp.test/api', terminalName: 'Caixa 7', touchMode: false } as TerminalConfiguration;

describe('TerminalShell', () => {
  const draw = (connectivity: 'CHECKING' | 'ONLINE' | 'OFFLINE', sync: SyncStatus) => {
    const result = { device: { deviceId: DEVICE_ID }, configuration, native: true, databasePath: '/d/db', sync } as BootstrapResult;
    render(
      <TerminalShell
        bootstrapResult={result}
        user={undefined}
        connectivity={connectivity}
        sync={sync}
        error=""
        onDismissError={() => {}}
        onToggleFullscreen={() => {}}
        onOpenDeviceCenter={() => {}}
        onSignOut={() => {}}
        workspace={null}
        updateBanner={null}
        deviceCenter={null}
      />,
    );
    return [...document.querySelectorAll('.status-pill')].map((pill) => [pill.className, pill.textContent]);
  };

  it.each([
    ['CHECKING', { pending: 0, failed: 0, deadLetter: 0 }, 'status-pill checking', 'Modo offline', 'status-pill online', '0 pendente(s)'],
    ['ONLINE', { pending: 3, failed: 0, deadLetter: 0 }, 'status-pill online', 'API online', 'status-pill online', '3 pendente(s)'],
    ['OFFLINE', { pending: 0, failed: 1, deadLetter: 0 }, 'status-pill offline', 'Modo offline', 'status-pill offline', '0 pendente(s)'],
    ['ONLINE', { pending: 2, failed: 0, deadLetter: 1 }, 'status-pill online', 'API online', 'status-pill offline', '2 pendente(s)'],
  ] as const)('%s with %o', (connectivity, sync, apiClass, apiLabel, queueClass, queueLabel) => {
    expect(draw(connectivity, sync)).toEqual([
      [apiClass, apiLabel],
      [queueClass, queueLabel],
    ]);
    expect(document.querySelector('.terminal-shell')?.className).toBe('terminal-shell keyboard-mode');
    expect(document.querySelector('.terminal-footer')?.textContent).toBe(
      `Dispositivo ${DEVICE_ID.slice(0, 12)}SQLite local ativoBanco: /d/db`,
    );
  });
});

describe('RecoveryScreen', () => {
  const sync = { pending: 2, failed: 1, deadLetter: 0 };
  const draw = (online: boolean, onReset: (reason: string, confirmation: string) => Promise<unknown> = async () => {}) =>
    render(
      <RecoveryScreen configuration={configuration} deviceId={DEVICE_ID} sync={sync} online={online} error="" onReset={onReset} onLogout={() => {}} />,
    );
  const resetButton = () => screen.getByRole<HTMLButtonElement>('button', { name: /Arquivar pendências|Preparando/ });

  it('counts the operations and names the terminal', () => {
    draw(true);
    expect(document.querySelector('.recovery-lead')?.textContent).toBe(
      'O vínculo local com Caixa 7 não está mais disponível. Existem 3 operação(ões) locais que impedem a troca automática.',
    );
    expect(document.querySelector('.recovery-summary')?.textContent).toBe('2 pendentes1 falhas0 não processadas');
  });

  it.each([
    ['the phrase in lower case with spaces', true, 'Motivo certo', '  resetar-abc0de ', false],
    ['a wrong phrase', true, 'Motivo certo', 'RESETAR-000000', true],
    ['a reason of two characters after trimming', true, '  ab  ', 'RESETAR-ABC0DE', true],
    ['offline, even with reason and phrase', false, 'Motivo certo', 'RESETAR-ABC0DE', true],
  ])('%s: disabled is %s', async (_case, online, reason, phrase, disabled) => {
    const user = userEvent.setup();
    draw(online);
    const [reasonField, phraseField] = screen.getAllByRole<HTMLInputElement>('textbox');
    await user.clear(reasonField);
    await user.type(reasonField, reason);
    await user.type(phraseField, phrase);
    expect(resetButton().disabled).toBe(disabled);
    expect(screen.queryByText('Conecte este computador à internet para autorizar o reset.') !== null).toBe(!online);
  });

  it('is busy while the reset runs and hands over the texts as typed', async () => {
    const user = userEvent.setup();
    let finish: () => void = () => {};
    const seen: string[][] = [];
    draw(true, (reason: string, confirmation: string) => {
      seen.push([reason, confirmation]);
      return new Promise<void>((resolve) => (finish = resolve));
    });
    await user.type(screen.getAllByRole('textbox')[1], ' resetar-abc0de');
    await user.click(resetButton());
    expect(resetButton().textContent).toBe('Preparando…');
    expect(resetButton().disabled).toBe(true);
    expect(seen).toEqual([['Computador permanente de homologação', ' resetar-abc0de']]);
    await act(async () => finish());
    expect(resetButton().textContent).toBe('Arquivar pendências e trocar cliente');
  });
});

describe('LoginScreen', () => {
  it('submits the three fields, reads Conectando… while busy, and starts with the stored address', async () => {
    const user = userEvent.setup();
    let finish: () => void = () => {};
    const seen: string[][] = [];
    render(
      <LoginScreen
        configuration={configuration}
        deviceId={DEVICE_ID}
        native={false}
        error="Credenciais inválidas"
        onLogin={(...fields) => {
          seen.push(fields);
          return new Promise<void>((resolve) => (finish = resolve));
        }}
      />,
    );
    expect(document.activeElement?.getAttribute('name')).toBe('email');
    expect(screen.getByText('Simulador web')).toBeDefined();
    expect(screen.getByText('Credenciais inválidas').className).toBe('form-error');
    await user.type(screen.getByLabelText('E-mail'), 'ana@torvin.test');
    await user.type(screen.getByLabelText('Senha'), 'segredo');
    expect(screen.getByLabelText<HTMLInputElement>('API central').value).toBe('http://erp.test/api');
    await user.click(screen.getByRole('button', { name: 'Entrar' }));
    expect(seen).toEqual([['ana@torvin.test', 'segredo', 'http://erp.test/api']]);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Conectando…' }).disabled).toBe(true);
    await act(async () => finish());
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Entrar' }).disabled).toBe(false);
  });
});

describe('ErrorBoundary', () => {
  function Broken(): never {
    throw new Error('quebrou ao desenhar');
  }

  it('shows the fatal error screen with an ISO reference, logs it, and goes back to the sign-in clearing the session', async () => {
    await seedLocalStore('http://erp.test/api', { session: storedSession('2999-01-01T00:00:00.000Z') });
    let reloads = 0;
    const user = userEvent.setup();
    const quiet = console.error;
    console.error = () => {};
    try {
      render(
        <ErrorBoundary reload={() => (reloads += 1)}>
          <Broken />
        </ErrorBoundary>,
      );
    } finally {
      console.error = quiet;
    }
    expect(screen.getByRole('heading', { name: 'O PDV encontrou um problema.' })).toBeDefined();
    const reference = document.querySelector('.fatal-error-screen small')?.textContent ?? '';
    expect(reference).toMatch(/^Referência \d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z · quebrou ao desenhar$/);
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry).toMatchObject({ level: 'ERROR', category: 'renderer', message: 'Falha inesperada na interface do PDV' });
    expect(JSON.parse(entry.contextJson ?? '{}')).toMatchObject({ message: 'quebrou ao desenhar' });
    await user.click(screen.getByRole('button', { name: 'Voltar ao login' }));
    await expect.poll(() => reloads).toBe(1);
    expect((await localStore.loadBootstrap()).session ?? null).toBeNull();
  });
});

describe('mountApp', () => {
  it('stops without a root element', () => {
    const page = document.implementation.createHTMLDocument('sem raiz');
    expect(() => mountApp(page)).toThrow('Root element was not found');
  });
});
