// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The shell as the cashier meets it, against the fake ERP over real HTTP and
// the browser-storage store: one boot under strict mode, the header, the
// keys, the scanner, the window's online and offline events, the loops that
// stop with the page.

import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import { createSimulatedDeviceSet } from '../devices/deviceSet';
import type { DeviceSet } from '../devices/ports';
import type { SimulatedBarcodeScanner } from '../devices/simulators';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import type { UpdateCheckResult } from '../update/updateChecker';
import { App, type ShellServices } from './App';
import { seedLocalStore, storedSession } from './testing/shellTestContext';

let erp: FakeErp;
let sets: DeviceSet[];
let updateChecks: string[];
let updateAnswer: UpdateCheckResult;

function services(extra: Partial<ShellServices> = {}): Partial<ShellServices> {
  return {
    makeDevices: () => {
      const set = createSimulatedDeviceSet();
      sets.push(set);
      return set;
    },
    makeUpdateChecker: (apiBaseUrl) => ({
      check: async () => {
        updateChecks.push(apiBaseUrl);
        return updateAnswer;
      },
    }),
    alert: () => {},
    reload: () => {},
    ...extra,
  };
}

/** A terminal bound to this device with a stored session the ERP's cookie renews. */
async function boundTerminalWithSession(): Promise<void> {
  await seedLocalStore(erp.baseUrl, { terminal: true, session: storedSession(new Date(Date.now() + 3600_000).toISOString()) });
  const device = (await localStore.loadBootstrap()).device;
  erp.state.businessUnits[0].terminals[0].deviceId = device.deviceId;
  await new CentralApiClient(erp.baseUrl, device).login(OPERATOR.email, OPERATOR.password);
}

const header = () => document.querySelector<HTMLElement>('.terminal-header');
const currentScanner = () => sets[sets.length - 1].barcodeScanner as SimulatedBarcodeScanner;

beforeEach(async () => {
  erp = await startFakeErp();
  sets = [];
  updateChecks = [];
  updateAnswer = { currentVersion: '0.1.30', status: 'CURRENT' };
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  await erp.close();
});

describe('App', () => {
  it('boots once under strict mode: one renewal, one snapshot download, then the shell online', async () => {
    await boundTerminalWithSession();
    render(
      <StrictMode>
        <App services={services()} />
      </StrictMode>,
    );
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    expect(erp.requestsTo('POST', '/auth/refresh')).toHaveLength(1);
    expect(erp.requestsTo('GET', '/sync/bootstrap/terminal-1')).toHaveLength(1);
    const shell = document.querySelector('.terminal-shell');
    expect(shell?.classList.contains('touch-mode')).toBe(true);
    expect(header()?.textContent).toContain('Loja Centro');
    expect(header()?.textContent).toContain('0 pendente(s)');
    expect(within(header()!).getByRole('button', { name: /Ana Operadora/ }).textContent).toBe('AAna Operadora');
    const footer = document.querySelector('.terminal-footer')?.textContent ?? '';
    const { device, databasePath } = await localStore.loadBootstrap();
    expect(footer).toContain(`Dispositivo ${device.deviceId.slice(0, 12)}`);
    expect(footer).toContain('Modo navegador simulado');
    expect(footer).toContain(`Banco: ${databasePath}`);
  });

  it('a fresh terminal: sign in, choose company, unit and terminal, and sell in the shell', async () => {
    await seedLocalStore('http://localhost:3001/api');
    const user = userEvent.setup();
    render(<App services={services()} />);
    await screen.findByRole('heading', { name: 'Entrar no terminal' });
    await user.type(screen.getByLabelText('E-mail'), OPERATOR.email);
    await user.type(screen.getByLabelText('Senha'), OPERATOR.password);
    await user.clear(screen.getByLabelText('API central'));
    await user.type(screen.getByLabelText('API central'), erp.baseUrl);
    await user.click(screen.getByRole('button', { name: 'Entrar' }));
    await screen.findByRole('heading', { name: 'Onde este terminal opera?' });
    await user.selectOptions(screen.getByRole('combobox', { name: /Empresa/ }), 'company-1');
    await user.selectOptions(screen.getByRole('combobox', { name: /Unidade/ }), 'unit-1');
    const terminals = screen.getByRole('combobox', { name: /Terminal/ });
    expect([...terminals.querySelectorAll('option')].map((option) => option.textContent)).toEqual(['Selecione', 'Caixa 1', 'Caixa 2']);
    await user.selectOptions(terminals, 'terminal-1');
    await user.click(screen.getByRole('button', { name: 'Ativar este terminal' }));
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    expect(await screen.findByText('Caixa 1 ativado. 2 produtos foram salvos para operação offline.')).toBeDefined();
    expect(erp.requestsTo('POST', '/terminals/terminal-1/register-device')).toHaveLength(1);
  });

  it('F2 toggles the device centre and Escape closes it; Sair signs out', async () => {
    await boundTerminalWithSession();
    const user = userEvent.setup();
    render(<App services={services()} />);
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    await user.keyboard('{F2}');
    expect(screen.getByRole('dialog', { name: 'Central de dispositivos' })).toBeDefined();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Central de dispositivos' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Sair' }));
    await screen.findByRole('heading', { name: 'Entrar no terminal' });
    expect((await localStore.loadBootstrap()).session ?? null).toBeNull();
  });

  it('the same code scanned twice is two barcode events, two notices and two log entries', async () => {
    await seedLocalStore(erp.baseUrl);
    render(<App services={services()} />);
    await screen.findByRole('heading', { name: 'Entrar no terminal' });
    // The boot replaces the first set once the configuration is read, which
    // may come after the sign-in screen; scans go to the set the shell keeps.
    await waitFor(() => expect(sets.length).toBeGreaterThan(1));
    await act(async () => {});
    act(() => currentScanner().scan('7890000000017'));
    act(() => currentScanner().scan('7890000000017'));
    await waitFor(async () =>
      expect((await localStore.listLocalLogs(10)).filter((entry) => entry.category === 'hardware.barcode')).toHaveLength(2),
    );
    // Only the set in use is listened to.
    act(() => (sets[0].barcodeScanner as SimulatedBarcodeScanner).scan('1111'));
    expect((await localStore.listLocalLogs(10)).filter((entry) => entry.category === 'hardware.barcode')).toHaveLength(2);
  });

  it("the window's offline event shows Modo offline at once; its online event checks again", async () => {
    await boundTerminalWithSession();
    render(<App services={services()} />);
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    act(() => void window.dispatchEvent(new Event('offline')));
    expect(header()?.textContent).toContain('Modo offline');
    const checks = erp.requestsTo('GET', '/health').length;
    act(() => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    expect(erp.requestsTo('GET', '/health').length).toBe(checks + 1);
  });

  it('shows the update banner, hides it for that version, and checks again when the configuration changes', async () => {
    await seedLocalStore(erp.baseUrl);
    updateAnswer = { currentVersion: '0.1.30', status: 'AVAILABLE', availableVersion: '0.2.0', downloadUrl: `${erp.origin}/downloads` };
    await boundTerminalWithSession();
    const user = userEvent.setup();
    render(<App services={services()} />);
    await screen.findByText('Nova versão 0.2.0 do PDV disponível');
    await user.click(screen.getByRole('button', { name: 'Lembrar depois' }));
    expect(screen.queryByText('Nova versão 0.2.0 do PDV disponível')).toBeNull();
    const before = updateChecks.length;
    await user.click(screen.getByRole('button', { name: 'F2 · Dispositivos' }));
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    await waitFor(() => expect(updateChecks.length).toBe(before + 1));
    expect(screen.queryByText('Nova versão 0.2.0 do PDV disponível')).toBeNull();
  });

  it('with no bootstrap result the loading screen stays with the failure', async () => {
    render(<App services={services({ store: { ...localStore, loadBootstrap: () => Promise.reject(new Error('banco ilegível')) } })} />);
    await screen.findByText('banco ilegível');
    expect(screen.getByRole('heading', { name: 'Preparando terminal' })).toBeDefined();
  });

  it('no loop survives the page: after unmounting nothing more is asked', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    await boundTerminalWithSession();
    const view = render(<App services={services()} />);
    await waitFor(() => expect(header()?.textContent).toContain('API online'));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    await waitFor(() => expect(erp.requestsTo('GET', '/health').length).toBeGreaterThanOrEqual(2));
    view.unmount();
    const asked = erp.requests.length;
    const checks = updateChecks.length;
    await vi.advanceTimersByTimeAsync(1_800_000);
    expect(erp.requests.length).toBe(asked);
    expect(updateChecks.length).toBe(checks);
  });
});
