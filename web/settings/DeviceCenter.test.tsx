// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The device centre as the operator meets it: the real printer and TEF
// adapters over a stand-in host bridge (the queues and print commands the
// host would answer), and the manual reprocess through the fake ERP over HTTP.

import { act, cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CentralApiClient } from '../api/centralApiClient';
import type { SyncMetrics } from '../api/syncEngine';
import type { SnapshotHeader } from '../native/snapshotRecords';
import type { PrinterInfo } from '../devices';
import type { LocalLog, SyncEvent, TerminalConfiguration } from '../native/types';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import { DeviceCenter, type DeviceCenterProps } from './DeviceCenter';
import { NO_PRINTER_FOUND } from './deviceChecks';
import { terminalConfiguration } from '../native/testing/terminalConfiguration';

// Waiting for the panel's answers is not timing them: on a loaded machine the
// host stand-in and the fake ERP may take longer than the 1 s default.
configure({ asyncUtilTimeout: 10_000 });

const DEVICE_ID = '0123456789abcdef0123456789abcdef';

const configuration: TerminalConfiguration = terminalConfiguration({
  companyId: 'company-1',
  companyName: 'Loja Centro',
  businessUnitId: 'unit-1',
  businessUnitName: 'Unidade 1',
  terminalId: 'terminal-1',
  terminalName: 'Caixa 1',
  autoFullscreen: true,
  openDrawerOnCash: true,
  tefMode: 'DISABLED',
  tefEndpoint: null,
  tefMerchantId: null,
  tefToken: null,
  configuredAt: '2026-12-01 10:00:00',
});

const metrics: SyncMetrics = { running: false, sent: 7, applied: 5, failed: 2 };

const queue = (name: string, extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  name,
  isDefault: false,
  offline: false,
  status: 'Pronta',
  driverName: 'Generic / Text Only',
  portName: 'USB001',
  ...extra,
});

function failedEvent(extra: Partial<SyncEvent>): SyncEvent {
  return {
    eventId: 'event-1',
    aggregateId: 'sale-1',
    aggregateType: 'Sale',
    eventType: 'SALE_COMPLETED',
    payload: {},
    tenantId: 'tenant-1',
    companyId: 'company-1',
    businessUnitId: 'unit-1',
    terminalId: 'terminal-1',
    userId: 'user-1',
    deviceId: DEVICE_ID,
    occurredAt: '2026-12-16T10:00:00.000Z',
    createdAt: '2026-12-16T10:00:00.000Z',
    idempotencyKey: 'key-1',
    sequence: 12,
    attempts: 3,
    status: 'FAILED',
    lastError: 'Servidor indisponível',
    conflictCode: null,
    ...extra,
  };
}

/** The host's side of the printer and card commands, as far as the panel reaches it. */
interface FakeHost {
  printers: PrinterInfo[];
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
}

function installHost(printers: PrinterInfo[]): FakeHost {
  const host: FakeHost = { printers, calls: [], answers: {} };
  window.pdvHost = {
    invoke(command, args) {
      host.calls.push({ command, args });
      const answer = host.answers[command];
      if (answer) {
        try {
          return Promise.resolve(answer(args));
        } catch (error) {
          return Promise.reject(error instanceof Error ? error.message : String(error));
        }
      }
      if (command === 'list_system_printer_details') return Promise.resolve(host.printers);
      if (command === 'print_system_document') return Promise.resolve(null);
      return Promise.reject(`comando inesperado: ${command}`);
    },
  };
  return host;
}

interface Opening {
  configuration?: TerminalConfiguration;
  diagnostics?: Partial<DeviceCenterProps['diagnostics']>;
  shell?: Partial<DeviceCenterProps['shell']>;
}

function open(opening: Opening = {}) {
  const props: DeviceCenterProps = {
    configuration: opening.configuration ?? configuration,
    deviceId: DEVICE_ID,
    diagnostics: {
      logs: [],
      sync: { pending: 0, failed: 0, deadLetter: 0 },
      syncMetrics: metrics,
      snapshot: null,
      failures: [],
      canReprocess: true,
      ...opening.diagnostics,
    },
    shell: {
      onRetry: vi.fn(),
      onSave: vi.fn(),
      onChangeTerminal: vi.fn(),
      onResetAsNew: vi.fn(() => Promise.resolve()),
      onClose: vi.fn(),
      onLogout: vi.fn(),
      ...opening.shell,
    },
  };
  const view = render(<DeviceCenter {...props} />);
  return { props, view, user: userEvent.setup() };
}

const savedConfiguration = (onSave: DeviceCenterProps['shell']['onSave']) =>
  (onSave as ReturnType<typeof vi.fn>).mock.lastCall?.[0] as TerminalConfiguration;

afterEach(() => {
  cleanup();
  delete window.pdvHost;
});

describe('opening', () => {
  it('outside the desktop host finds no printer and says so', async () => {
    open();
    expect(screen.getByRole('heading', { name: 'Central de dispositivos' })).toBeTruthy();
    expect(screen.getByText('Configuração local')).toBeTruthy();
    expect(await screen.findByText(NO_PRINTER_FOUND)).toBeTruthy();
  });

  it('inside the host lists the queues once, with their state', async () => {
    const host = installHost([
      queue('EPSON TM-T20X', { isDefault: true }),
      queue('Elgin i9', { offline: true, driverName: null, portName: '' }),
      queue('Caixa 2', { status: 'Ocupada' }),
    ]);
    const { user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Caixa 2' } });
    expect(await screen.findByText('3 fila(s) encontrada(s) no Windows. Selecione uma ou use a configuração automática.')).toBeTruthy();
    expect(host.calls.filter((call) => call.command === 'list_system_printer_details')).toHaveLength(1);

    const cards = document.querySelectorAll('.printer-diagnostics article');
    expect([...cards].map((card) => [card.className, card.textContent])).toEqual([
      ['ready', 'EPSON TM-T20XGeneric / Text Only · USB001Pronta · padrão'],
      ['offline', 'Elgin i9Driver do Windows · porta padrãoOffline'],
      ['ready', 'Caixa 2Generic / Text Only · USB001Ocupada'],
    ]);
    const options = within(screen.getByLabelText('Impressora')).getAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual([
      'Selecione',
      'Impressora padrão do Windows',
      'EPSON TM-T20X · padrão',
      'Elgin i9',
      'Caixa 2',
    ]);
    expect(screen.getByLabelText<HTMLSelectElement>('Impressora').value).toBe('Caixa 2');

    await user.click(screen.getByRole('button', { name: 'Atualizar filas' }));
    await waitFor(() => expect(host.calls.filter((call) => call.command === 'list_system_printer_details')).toHaveLength(2));
  });

  it('with printer mode SYSTEM and no queue shows the empty diagnostics', async () => {
    installHost([]);
    open({ configuration: { ...configuration, printerMode: 'SYSTEM' } });
    expect(await screen.findByText('Nenhuma fila de impressão detectada.')).toBeTruthy();
    expect(await screen.findByText(NO_PRINTER_FOUND)).toBeTruthy();
  });
});

describe('printer assistant', () => {
  it('configures the physical default queue and saves it as the marker, simulators off', async () => {
    installHost([queue('Microsoft Print to PDF'), queue('EPSON TM-T20X Receipt', { isDefault: true })]);
    const { props, user } = open();
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Detectar e configurar' }));
    expect(
      await screen.findByText('EPSON TM-T20X Receipt selecionada. Agora imprima a página de teste e salve as configurações.'),
    ).toBeTruthy();
    expect(screen.getByLabelText<HTMLSelectElement>('Modo da impressora').value).toBe('SYSTEM');
    expect(screen.getByLabelText<HTMLSelectElement>('Impressora').value).toBe('__WINDOWS_DEFAULT__');
    expect(screen.getByRole<HTMLInputElement>('switch', { name: 'Simuladores de hardware' }).checked).toBe(false);

    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    expect(savedConfiguration(props.shell.onSave)).toEqual({
      ...configuration,
      simulatorMode: false,
      printerMode: 'SYSTEM',
      printerName: '__WINDOWS_DEFAULT__',
      printerWidth: 80,
    });
  });

  it('with only a PDF writer and a fax queue leaves the configuration as it was', async () => {
    installHost([queue('Microsoft Print to PDF'), queue('Fax')]);
    const { props, user } = open();
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Detectar e configurar' }));
    expect(await screen.findByText(/As filas encontradas estão offline ou são impressoras virtuais/)).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    expect(savedConfiguration(props.shell.onSave)).toEqual(configuration);
  });

  it('reads "Detectando…" and is disabled while the queues load; "Atualizar filas" stays usable', async () => {
    const host = installHost([queue('EPSON TM-T20X')]);
    let release: (list: PrinterInfo[]) => void = () => undefined;
    open();
    await screen.findByText(/fila\(s\) encontrada/);
    host.answers.list_system_printer_details = () => new Promise<PrinterInfo[]>((resolve) => (release = resolve));
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Detectar e configurar' }));
    expect(screen.getByRole('button', { name: 'Detectando…' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Atualizando…' })).toHaveProperty('disabled', false);
    expect(screen.getByText('Consultando as filas de impressão do Windows…')).toBeTruthy();
    await act(async () => release([queue('EPSON TM-T20X')]));
    expect(await screen.findByText('EPSON TM-T20X selecionada. Agora imprima a página de teste e salve as configurações.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Detectar e configurar' })).toHaveProperty('disabled', false);
  });
});

describe('test page', () => {
  it('goes to the queue chosen in the list, as text, once', async () => {
    const host = installHost([queue('EPSON TM-T20X', { isDefault: true }), queue('Caixa 2')]);
    const { props, user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerWidth: 58 } });
    await screen.findByText(/fila\(s\) encontrada/);
    await user.selectOptions(screen.getByLabelText('Impressora'), 'Caixa 2');
    expect(screen.queryByText(/fila\(s\) encontrada/)).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(
      await screen.findByText('Página de teste enviada para Caixa 2. Se o papel saiu corretamente, salve as configurações.'),
    ).toBeTruthy();
    const prints = host.calls.filter((call) => call.command === 'print_system_document');
    expect(prints).toHaveLength(1);
    expect(prints[0].args).toMatchObject({ printerName: 'Caixa 2', widthMm: 58 });
    const lines = String(prints[0].args.content).split('\n');
    expect(lines[0]).toBe('TORVIN · TESTE DE IMPRESSÃO');
    expect(lines[1]).toBe('-'.repeat(32));
    expect(lines[3]).toBe('Impressora configurada com sucesso.');
    expect(props.shell.onSave).not.toHaveBeenCalled();
  });

  it('reads "Testando impressora…" and is disabled until the host answers', async () => {
    const host = installHost([queue('Caixa 2')]);
    let release: () => void = () => undefined;
    host.answers.print_system_document = () => new Promise<null>((resolve) => (release = () => resolve(null)));
    const { user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Caixa 2' } });
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(await screen.findByRole('button', { name: 'Testando impressora…' })).toHaveProperty('disabled', true);
    expect(screen.getByText('Validando o driver e enviando a página de teste…')).toBeTruthy();
    await act(async () => release());
    expect(await screen.findByText(/Página de teste enviada para Caixa 2/)).toBeTruthy();
  });

  it('refuses at once in simulated mode', async () => {
    const host = installHost([queue('EPSON TM-T20X')]);
    const { user } = open();
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(screen.getByText('Escolha Impressora instalada ou use a configuração automática antes do teste.')).toBeTruthy();
    expect(host.calls.some((call) => call.command === 'print_system_document')).toBe(false);
  });

  it('shows the offline text of an offline queue without printing', async () => {
    const host = installHost([queue('Elgin i9', { offline: true })]);
    const { user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Elgin i9' } });
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(await screen.findByText('A fila existe, mas o Windows informa que a impressora está offline.')).toBeTruthy();
    expect(host.calls.some((call) => call.command === 'print_system_document')).toBe(false);
  });

  it('does not print on a queue whose name only resembles the configured one', async () => {
    const host = installHost([queue('MP-4200 TH (Copiar 1)')]);
    const { user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Bematech MP-4200 TH' } });
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(await screen.findByText(/A fila Bematech MP-4200 TH não está instalada neste computador/)).toBeTruthy();
    expect(host.calls.some((call) => call.command === 'print_system_document')).toBe(false);
  });

  it('shows the host\'s refusal and frees the button', async () => {
    const host = installHost([queue('Caixa 2')]);
    host.answers.print_system_document = () => {
      throw new Error('O Windows não conseguiu imprimir o documento');
    };
    const { user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Caixa 2' } });
    await screen.findByText(/fila\(s\) encontrada/);
    await user.click(screen.getByRole('button', { name: 'Imprimir página de teste' }));
    expect(await screen.findByText('O Windows não conseguiu imprimir o documento')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Imprimir página de teste' })).toHaveProperty('disabled', false);
  });
});

describe('TEF', () => {
  it('offers no test while disabled; the simulated TEF passes', async () => {
    const { user } = open();
    expect(screen.queryByRole('button', { name: 'Testar comunicação TEF' })).toBeNull();
    await user.selectOptions(screen.getByLabelText('Modo do TEF'), 'SIMULATED');
    await user.click(screen.getByRole('button', { name: 'Testar comunicação TEF' }));
    expect(await screen.findByText('TEF de homologação: comunicação disponível.')).toBeTruthy();
  });

  it('tests the local integrator typed in the panel with its health request only', async () => {
    const host = installHost([]);
    host.answers.local_tef_request = () => ({ status: 200, body: '{"ok":true}' });
    const { props, user } = open();
    await user.selectOptions(screen.getByLabelText('Modo do TEF'), 'LOCAL_REST');
    expect(screen.getByText('O instalador do TEF e o conector são componentes diferentes.')).toBeTruthy();
    expect(screen.getByLabelText('Endereço do integrador').getAttribute('placeholder')).toBe('http://127.0.0.1:9090');
    await user.type(screen.getByLabelText('Endereço do integrador'), 'http://127.0.0.1:9191');
    await user.type(screen.getByLabelText('Token local'), 'token-1');
    expect(screen.getByLabelText('Token local').getAttribute('type')).toBe('password');
    await user.click(screen.getByRole('button', { name: 'Testar comunicação TEF' }));
    expect(
      await screen.findByText('TEF local: O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.'),
    ).toBeTruthy();
    const exchanges = host.calls.filter((call) => call.command === 'local_tef_request');
    expect(exchanges.map((call) => [call.args.method, call.args.path, call.args.endpoint])).toEqual([
      ['GET', '/health', 'http://127.0.0.1:9191'],
    ]);
    expect(props.shell.onSave).not.toHaveBeenCalled();
  });

  it('reads "Testando comunicação…" and is disabled while the integrator is asked', async () => {
    const host = installHost([]);
    let release: () => void = () => undefined;
    host.answers.local_tef_request = () => new Promise((resolve) => (release = () => resolve({ status: 503, body: '' })));
    const { user } = open({ configuration: { ...configuration, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9191' } });
    await user.click(screen.getByRole('button', { name: 'Testar comunicação TEF' }));
    expect(await screen.findByRole('button', { name: 'Testando comunicação…' })).toHaveProperty('disabled', true);
    expect(screen.getByText('Verificando somente a comunicação. Nenhuma cobrança será iniciada…')).toBeTruthy();
    await act(async () => release());
    expect((await screen.findByText(/^TEF local: /)).className).toBe('hardware-notice error');
  });

  it('an integrator that refuses the diagnosis fails the test with its text', async () => {
    const host = installHost([]);
    host.answers.local_tef_request = () => {
      throw new Error('Operação TEF local não permitida');
    };
    const { user } = open({ configuration: { ...configuration, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9191' } });
    await user.click(screen.getByRole('button', { name: 'Testar comunicação TEF' }));
    expect(await screen.findByText('TEF local: Operação TEF local não permitida')).toBeTruthy();
  });

  it('choosing the Payer checkout fills its address and limit and drops token and merchant code; the address stays for the integrator', async () => {
    const { props, user } = open({
      configuration: { ...configuration, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9090', tefToken: 'abc', tefMerchantId: 'M1' },
    });
    await user.selectOptions(screen.getByLabelText('Modo do TEF'), 'PAYER');
    expect(screen.getByText('Checkout Payer instalado neste computador Windows')).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>('Endereço local da Payer').value).toBe('http://127.0.0.1:6060');
    await user.selectOptions(screen.getByLabelText('Modo do TEF'), 'LOCAL_REST');
    expect(screen.getByLabelText<HTMLInputElement>('Endereço do integrador').value).toBe('http://127.0.0.1:6060');
    expect(screen.getByLabelText<HTMLInputElement>('Token local').value).toBe('');
    expect(screen.getByLabelText<HTMLInputElement>('Timeout (segundos)').value).toBe('180');
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    const saved = savedConfiguration(props.shell.onSave);
    expect(saved).toMatchObject({ tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:6060', tefTimeoutSeconds: 180 });
    expect(saved.tefToken ?? null).toBeNull();
    expect(saved.tefMerchantId ?? null).toBeNull();
  });

  it('changing the mode clears the last test\'s notice', async () => {
    const { user } = open({ configuration: { ...configuration, tefMode: 'SIMULATED' } });
    await user.click(screen.getByRole('button', { name: 'Testar comunicação TEF' }));
    await screen.findByText('TEF de homologação: comunicação disponível.');
    await user.selectOptions(screen.getByLabelText('Modo do TEF'), 'PAYER');
    expect(screen.queryByText('TEF de homologação: comunicação disponível.')).toBeNull();
  });
});

describe('editing and saving', () => {
  it('stores texts as typed and emptied number fields as 0, keeping the hidden fields', async () => {
    const { props, user } = open({ configuration: { ...configuration, tefMode: 'LOCAL_REST', printCopies: 2 } });
    const url = screen.getByLabelText('URL da API');
    await user.clear(url);
    await user.type(url, ' http://erp.local/api ');
    await user.clear(screen.getByLabelText('Cópias'));
    await user.clear(screen.getByLabelText('Timeout (segundos)'));
    expect(screen.getByLabelText<HTMLInputElement>('Cópias').value).toBe('');
    await user.selectOptions(screen.getByLabelText('Canal de atualização'), 'beta');
    await user.click(screen.getByRole('switch', { name: 'Interface touch' }));
    await user.click(screen.getByRole('switch', { name: 'Imprimir documento fiscal quando a NFC-e for autorizada' }));
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    expect(savedConfiguration(props.shell.onSave)).toEqual({
      ...configuration,
      tefMode: 'LOCAL_REST',
      apiBaseUrl: ' http://erp.local/api ',
      printCopies: 0,
      tefTimeoutSeconds: 0,
      updateChannel: 'beta',
      touchMode: true,
      autoPrintFiscal: false,
    });
  });

  it('shows the defaults of absent fields', () => {
    const sparse = { apiBaseUrl: 'http://erp.local/api' } as TerminalConfiguration;
    open({ configuration: sparse });
    expect(screen.getByLabelText<HTMLSelectElement>('Modo da impressora').value).toBe('SIMULATED');
    expect(screen.getByLabelText<HTMLSelectElement>('Modo do TEF').value).toBe('DISABLED');
    expect(screen.getByLabelText<HTMLInputElement>('Cópias').value).toBe('1');
    expect(screen.getByRole<HTMLInputElement>('switch', { name: 'Imprimir comprovante gerencial ao concluir venda sem nota' }).checked).toBe(true);
  });

  it('a configuration replaced by the shell while open does not change the edited copy', async () => {
    const { props, view, user } = open({ configuration: { ...configuration, printerMode: 'SYSTEM', printerName: 'Caixa 2' } });
    view.rerender(<DeviceCenter {...props} configuration={{ ...configuration, printerMode: 'SYSTEM', printerName: 'Central', printerWidth: 58 }} />);
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    expect(savedConfiguration(props.shell.onSave)).toMatchObject({ printerName: 'Caixa 2', printerWidth: 80 });
  });

  it('a refused save is shown and the edits stay', async () => {
    const { user } = open({ shell: { onSave: vi.fn(() => Promise.reject(new Error('Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador'))) } });
    await user.type(screen.getByLabelText('URL da API'), 'x');
    await user.click(screen.getByRole('button', { name: 'Salvar configurações' }));
    expect(await screen.findByText('Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador')).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>('URL da API').value).toBe('http://127.0.0.1:4010/apix');
  });
});

describe('closing', () => {
  it('closes on its button and on a press on the backdrop, not on one inside the panel', async () => {
    const { props, user } = open();
    await user.pointer({ keys: '[MouseLeft]', target: screen.getByRole('heading', { name: 'Central de dispositivos' }) });
    expect(props.shell.onClose).not.toHaveBeenCalled();
    await user.pointer({ keys: '[MouseLeft]', target: document.querySelector('.settings-backdrop')! });
    expect(props.shell.onClose).toHaveBeenCalledOnce();
    await user.click(screen.getByRole('button', { name: 'Esc · Fechar' }));
    expect(props.shell.onClose).toHaveBeenCalledTimes(2);
  });
});

describe('terminal actions', () => {
  it('the change of terminal is blocked while events are unsynchronised', () => {
    open({ diagnostics: { sync: { pending: 0, failed: 0, deadLetter: 1 } } });
    const button = screen.getByRole('button', { name: 'Trocar empresa, unidade ou terminal' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.getAttribute('title')).toBe('Resolva as sincronizações pendentes antes de trocar o terminal');
  });

  it('the change of terminal asks first and runs only when confirmed; its failure is shown', async () => {
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    vi.stubGlobal('confirm', confirm);
    const onChangeTerminal = vi.fn(() => Promise.reject(new Error('Falha de rede')));
    const { user } = open({ shell: { onChangeTerminal } });
    const button = screen.getByRole('button', { name: 'Trocar empresa, unidade ou terminal' });
    expect(button.getAttribute('title')).toBe('Selecionar novamente o contexto operacional');
    await user.click(button);
    expect(confirm).toHaveBeenCalledWith('Deseja selecionar novamente a empresa, a unidade e o terminal deste dispositivo?');
    expect(onChangeTerminal).not.toHaveBeenCalled();
    await user.click(button);
    expect(onChangeTerminal).toHaveBeenCalledOnce();
    expect(await screen.findByText('Falha de rede')).toBeTruthy();
  });

  it('ends the local session', async () => {
    const { props, user } = open();
    await user.click(screen.getByRole('button', { name: 'Encerrar sessão local' }));
    expect(props.shell.onLogout).toHaveBeenCalledOnce();
  });
});

describe('reset as new', () => {
  it('needs a reason and the phrase, passes both as typed and shows a refusal', async () => {
    let settle: (failure?: Error) => void = () => undefined;
    const onResetAsNew = vi.fn(
      () => new Promise<void>((resolve, reject) => (settle = (failure) => (failure ? reject(failure) : resolve()))),
    );
    const { user } = open({ shell: { onResetAsNew } });
    await user.click(screen.getByRole('button', { name: 'Resetar este dispositivo como novo' }));
    const confirm = screen.getByRole('button', { name: 'Confirmar reset seguro' });
    await user.type(screen.getByLabelText('Motivo obrigatório'), 'ok');
    await user.type(screen.getByLabelText('Digite RESETAR-ABCDEF'), ' resetar-abcdef ');
    expect(confirm).toHaveProperty('disabled', true);
    await user.type(screen.getByLabelText('Motivo obrigatório'), '!');
    expect(confirm).toHaveProperty('disabled', false);

    await user.click(confirm);
    expect(onResetAsNew).toHaveBeenCalledWith('ok!', ' resetar-abcdef ');
    expect(screen.getByRole('button', { name: 'Resetando…' })).toHaveProperty('disabled', true);
    await act(async () => settle(new Error('Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.')));
    expect(screen.getByText('Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Confirmar reset seguro' })).toHaveProperty('disabled', false);
    expect(screen.getByLabelText<HTMLInputElement>('Motivo obrigatório').value).toBe('ok!');
  });

  it('"Cancelar" closes the box and empties both fields', async () => {
    const { user } = open();
    await user.click(screen.getByRole('button', { name: 'Resetar este dispositivo como novo' }));
    await user.type(screen.getByLabelText('Motivo obrigatório'), 'homologação');
    await user.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(screen.queryByLabelText('Motivo obrigatório')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Resetar este dispositivo como novo' }));
    expect(screen.getByLabelText<HTMLInputElement>('Motivo obrigatório').value).toBe('');
  });
});

describe('diagnostics', () => {
  const snapshot = { generatedAt: '2026-12-16T10:30:00.000Z', productCount: 1234 } as unknown as SnapshotHeader;

  it('shows the counters, the catalogue and the batch', () => {
    open({ diagnostics: { sync: { pending: 3, failed: 1, deadLetter: 2 }, snapshot, syncMetrics: { ...metrics, running: true } } });
    const view = document.querySelector('.log-view') as HTMLElement;
    expect(within(view).getByText('3 pendentes · 1 falhas · 2 dead-letter')).toBeTruthy();
    expect(within(view).getByText('1.234').tagName).toBe('STRONG');
    expect(view.textContent).toContain(`Última atualização: ${new Date(snapshot.generatedAt).toLocaleString('pt-BR')}`);
    expect(view.textContent).toContain('Lote: enviando · enviados 7 · aplicados 5');
  });

  it('without a snapshot shows 0 products and "ainda não sincronizado"', () => {
    open();
    const view = document.querySelector('.log-view') as HTMLElement;
    expect(view.textContent).toContain('0 produtos no catálogo offline');
    expect(view.textContent).toContain('Última atualização: ainda não sincronizado');
    expect(view.textContent).toContain('Lote: aguardando');
    expect(within(view).getByText('Nenhum log registrado.')).toBeTruthy();
  });

  it.each([
    ['a failed event with the permission', { status: 'FAILED' }, true, 'Tentar novamente', false, '#12 · Servidor indisponível'],
    ['a failed event without the permission', { status: 'FAILED' }, false, 'Permissão sync.reprocess necessária', true, '#12 · Servidor indisponível'],
    ['a dead letter', { status: 'DEAD_LETTER', conflictCode: 'MAX_ATTEMPTS' }, true, 'Evento inválido preservado para diagnóstico', true, '#12 · MAX_ATTEMPTS'],
    ['an event without a reason', { status: 'FAILED', lastError: '' }, true, 'Tentar novamente', false, '#12 · falha'],
  ] as const)('%s', (_case, extra, canReprocess, title, disabled, line) => {
    open({ diagnostics: { failures: [failedEvent(extra)], canReprocess } });
    const button = screen.getByRole('button', { name: 'Reprocessar' });
    expect(button.getAttribute('title')).toBe(title);
    expect(button).toHaveProperty('disabled', disabled);
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.getByText('SALE_COMPLETED').tagName).toBe('STRONG');
  });

  it('shows what the log and the failed events hold as text, never as markup', () => {
    const hostile = '<img src=x onerror="window.hacked=1"><b>negrito</b>';
    const logs: LocalLog[] = [
      { id: 2, level: 'ERROR', category: 'printer', message: hostile, contextJson: null, createdAt: '2026-12-16 11:37:08' },
      { id: 1, level: 'INFO', category: 'settings', message: 'Configurações locais atualizadas', createdAt: '2026-12-16 11:30:00' },
    ];
    open({ diagnostics: { logs, failures: [failedEvent({ lastError: hostile })] } });
    const view = document.querySelector('.log-view') as HTMLElement;
    expect(view.querySelector('img')).toBeNull();
    expect(view.querySelector('b')).toBeNull();
    expect(within(view).getByText(hostile).tagName).toBe('STRONG');
    expect(within(view).getByText(`#12 · ${hostile}`)).toBeTruthy();
    const entries = view.querySelectorAll('.log-entry');
    expect(entries).toHaveLength(2);
    expect(entries[0].textContent).toContain('ERROR');
    expect(entries[0].textContent).toContain(new Date('2026-12-16T11:37:08Z').toLocaleString('pt-BR'));
  });
});

describe('manual reprocess through the ERP', () => {
  let erp: FakeErp;
  let api: CentralApiClient;
  beforeEach(async () => {
    erp = await startFakeErp();
    api = new CentralApiClient(erp.baseUrl, { deviceId: DEVICE_ID, installationId: 'f'.repeat(32), createdAt: '2026-01-01 00:00:00' });
    await api.login(OPERATOR.email, OPERATOR.password);
  });
  afterEach(async () => {
    await erp.close();
  });

  it('asks the ERP to authorise the chosen event', async () => {
    const { user } = open({
      diagnostics: { failures: [failedEvent({ eventId: 'event-7' })] },
      shell: { onRetry: (eventId: string) => api.authorizeSyncReprocess(eventId) },
    });
    await user.click(screen.getByRole('button', { name: 'Reprocessar' }));
    await waitFor(() => expect(erp.state.sync.reprocessed).toEqual(['event-7']));
    expect(document.querySelector('.log-view .hardware-notice')).toBeNull();
  });

  it('shows the ERP\'s refusal', async () => {
    erp.script('POST', '/sync/events/event-7/reprocess', { status: 403, body: { message: 'Reprocessamento não autorizado' } });
    const { user } = open({
      diagnostics: { failures: [failedEvent({ eventId: 'event-7' })] },
      shell: { onRetry: (eventId: string) => api.authorizeSyncReprocess(eventId) },
    });
    await user.click(screen.getByRole('button', { name: 'Reprocessar' }));
    expect(await screen.findByText('Reprocessamento não autorizado')).toBeTruthy();
  });
});
