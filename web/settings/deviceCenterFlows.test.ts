// @vitest-environment node
// The device centre's flows on the panel's own store and context, without a
// DOM: what each marks while it waits, what it reads again after the wait,
// the one load on opening, and where each failure of the shell lands.

import { describe, expect, it, vi, type Mock } from 'vitest';
import type { DeviceHealth, DeviceSet, PrinterInfo, PrintDocument, TefPort } from '../devices';
import type { TerminalConfiguration } from '../native/types';
import { applyChange, createDeviceCenterHolders, perform, type DeviceCenterContext, type DeviceCenterShell } from './deviceCenterContext';
import {
  CHANGE_TERMINAL_QUESTION,
  changeTerminal,
  configureAutomatically,
  confirmReset,
  loadPrinters,
  loadPrintersOnOpening,
  logout,
  retryEvent,
  runTefTest,
  runTestPage,
  saveConfiguration,
} from './deviceCenterFlows';
import { createDeviceCenterStore, edited, printerChosen, RESET_CLOSED, tefModeChosen, type DeviceCenterState } from './deviceCenterState';
import { CHECKING_TEF, CONSULTING_QUEUES, SENDING_TEST_PAGE, type DeviceCheckContext } from './deviceChecks';
import { failure, info } from './notice';
import { terminalConfiguration } from '../native/testing/terminalConfiguration';

const configuration = terminalConfiguration();

const queue = (name: string, extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  name,
  isDefault: false,
  offline: false,
  status: 'Pronta',
  driverName: 'Generic / Text Only',
  portName: 'USB001',
  ...extra,
});

/** A promise and its release, for holding one answer back while the test looks at the store. */
function gate<T>() {
  let release: (value: T) => void = () => undefined;
  let fail: (reason: unknown) => void = () => undefined;
  const promise = new Promise<T>((resolve, reject) => {
    release = resolve;
    fail = reject;
  });
  return { promise, release, fail };
}

/** Resolves once the condition holds, looking again after each turn of the event loop. */
async function waitUntil(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}

interface FakeDevices extends DeviceCheckContext {
  /** The answer the next listing gives; a function to hold it back. */
  nextListing: () => Promise<PrinterInfo[]>;
  listings: number;
  printed: Array<{ queue: string; width: number; document: PrintDocument }>;
  tefHealth: () => Promise<DeviceHealth>;
  /** The configuration each TEF test built its device set from. */
  tefConfigurations: TerminalConfiguration[];
}

function fakeDevices(printers: PrinterInfo[] = []): FakeDevices {
  const devices: FakeDevices = {
    nextListing: () => Promise.resolve(printers),
    listings: 0,
    printed: [],
    tefHealth: () => Promise.resolve({ kind: 'TEF', name: 'TEF de homologação', status: 'SIMULATED' }),
    tefConfigurations: [],
    listPrinters: () => {
      devices.listings += 1;
      return devices.nextListing();
    },
    choosePrinterAutomatically: (list) => list.find((printer) => !/pdf|fax/i.test(printer.name))?.name,
    makeSystemPrinter: (name, width) => ({
      health: () => Promise.resolve({ kind: 'THERMAL_PRINTER', name, status: 'READY' }),
      print: (document) => {
        devices.printed.push({ queue: name, width, document });
        return Promise.resolve();
      },
      disconnect: () => Promise.resolve(),
    }),
    createDeviceSet: (edited) => {
      devices.tefConfigurations.push(edited);
      const tef = { health: () => devices.tefHealth(), disconnect: () => Promise.resolve() } as unknown as TefPort;
      return { tef } as DeviceSet;
    },
    now: () => new Date('2026-12-16T14:05:09Z'),
  };
  return devices;
}

type Handler = Mock<(...args: unknown[]) => unknown>;

function shellHandlers(): Record<keyof DeviceCenterShell, Handler> {
  const handler = (): Handler => vi.fn<(...args: unknown[]) => unknown>();
  return { onSave: handler(), onChangeTerminal: handler(), onResetAsNew: handler(), onRetry: handler(), onLogout: handler() };
}

function panel(options: { devices?: FakeDevices; configuration?: TerminalConfiguration; confirm?: boolean } = {}) {
  const devices = options.devices ?? fakeDevices();
  const shell = shellHandlers();
  const confirm = vi.fn(() => options.confirm ?? true);
  const context: DeviceCenterContext = {
    center: createDeviceCenterStore(options.configuration ?? configuration),
    holders: createDeviceCenterHolders(),
    devices,
    shell,
    confirm,
  };
  const state = (): DeviceCenterState => context.center.get();
  return { context, devices, shell, confirm, state };
}

describe('the printer queues', () => {
  it('are asked for once however often the opening runs, and marked as loading until they answer', async () => {
    const listing = gate<PrinterInfo[]>();
    const devices = fakeDevices();
    devices.nextListing = () => listing.promise;
    const { context, state } = panel({ devices });
    const first = perform(context, loadPrintersOnOpening);
    const second = perform(context, loadPrintersOnOpening);
    await second;
    expect(devices.listings).toBe(1);
    expect(state().loadingPrinters).toBe(true);

    listing.release([queue('EPSON TM-T20X'), queue('Caixa 2')]);
    await first;
    expect(state()).toMatchObject({
      loadingPrinters: false,
      printers: [queue('EPSON TM-T20X'), queue('Caixa 2')],
      printerNotice: info('2 fila(s) encontrada(s) no Windows. Selecione uma ou use a configuração automática.'),
    });
  });

  it('a listing that fails keeps the queues shown and gives the host\'s text', async () => {
    const { context, devices, state } = panel({ devices: fakeDevices([queue('Caixa 2')]) });
    await perform(context, loadPrinters);
    devices.nextListing = () => Promise.reject(new Error('Falha ao consultar o spooler'));
    await perform(context, loadPrinters);
    expect(state()).toMatchObject({ printers: [queue('Caixa 2')], printerNotice: failure('Falha ao consultar o spooler'), loadingPrinters: false });
  });

  it('the automatic choice lands on the edited copy as it stands when the queues answer', async () => {
    const listing = gate<PrinterInfo[]>();
    const devices = fakeDevices();
    devices.nextListing = () => listing.promise;
    const { context, state } = panel({ devices });
    const running = perform(context, configureAutomatically);
    expect(state()).toMatchObject({ loadingPrinters: true, printerNotice: info(CONSULTING_QUEUES) });

    applyChange(context, edited(state(), { apiBaseUrl: 'http://erp.local/api', printCopies: 2 }));
    listing.release([queue('Microsoft Print to PDF'), queue('Caixa 2')]);
    await running;
    expect(state().edited).toEqual({
      ...configuration,
      apiBaseUrl: 'http://erp.local/api',
      printCopies: 2,
      simulatorMode: false,
      printerMode: 'SYSTEM',
      printerName: 'Caixa 2',
    });
    expect(state()).toMatchObject({ loadingPrinters: false, printerNotice: { tone: 'success' } });
  });

  it('without a queue to choose the edited copy stays as it was', async () => {
    const { context, state } = panel({ devices: fakeDevices([queue('Fax')]) });
    await perform(context, configureAutomatically);
    expect(state().edited).toBe(configuration);
    expect(state().printerNotice?.tone).toBe('error');
  });

  it('choosing a queue in the list clears the assistant\'s notice', async () => {
    const { context, state } = panel({ devices: fakeDevices([queue('Caixa 2')]) });
    await perform(context, loadPrinters);
    applyChange(context, printerChosen(state(), 'Caixa 2'));
    expect(state()).toMatchObject({ printerNotice: null, edited: { ...configuration, printerName: 'Caixa 2' } });
  });
});

describe('the test page', () => {
  it('prints on the queue of the copy as it stood when pressed, marked as testing until the host answers', async () => {
    const devices = fakeDevices();
    const held = gate<undefined>();
    const makeSystemPrinter = devices.makeSystemPrinter;
    devices.makeSystemPrinter = (name, width) => {
      const printer = makeSystemPrinter(name, width);
      return { ...printer, print: async (document) => (await held.promise, printer.print(document)) };
    };
    const system = { ...configuration, printerMode: 'SYSTEM', printerName: 'Caixa 2', printerWidth: 58 };
    const { context, state } = panel({ devices, configuration: system });
    const running = perform(context, runTestPage);
    expect(state()).toMatchObject({ testingPrinter: true, printerNotice: info(SENDING_TEST_PAGE) });

    applyChange(context, edited(state(), { printerName: 'Central' }));
    held.release(undefined);
    await running;
    expect(devices.printed.map((print) => [print.queue, print.width])).toEqual([['Caixa 2', 58]]);
    expect(state()).toMatchObject({
      testingPrinter: false,
      printerNotice: { tone: 'success', text: 'Página de teste enviada para Caixa 2. Se o papel saiu corretamente, salve as configurações.' },
    });
  });

  it('outside the installed-printer mode is refused at once, without marking a test', async () => {
    const { context, devices, state } = panel();
    const marks: boolean[] = [];
    context.center.subscribe(() => marks.push(state().testingPrinter));
    await perform(context, runTestPage);
    expect(marks).toEqual([false]);
    expect(state().printerNotice).toEqual(failure('Escolha Impressora instalada ou use a configuração automática antes do teste.'));
    expect(devices.printed).toEqual([]);
  });
});

describe('the TEF test', () => {
  it('asks the TEF of the copy as pressed and is marked as testing until it answers', async () => {
    const health = gate<DeviceHealth>();
    const devices = fakeDevices();
    devices.tefHealth = () => health.promise;
    const { context, state } = panel({ devices, configuration: { ...configuration, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9191' } });
    const running = perform(context, runTefTest);
    expect(state()).toMatchObject({ testingTef: true, tefNotice: info(CHECKING_TEF) });
    expect(devices.tefConfigurations.map((edited) => edited.tefEndpoint)).toEqual(['http://127.0.0.1:9191']);

    health.release({ kind: 'TEF', name: 'TEF local', status: 'ERROR', message: 'Integrador indisponível' });
    await running;
    expect(state()).toMatchObject({ testingTef: false, tefNotice: failure('TEF local: Integrador indisponível') });
  });

  it('another mode clears the last test\'s notice and takes the Payer\'s own address', async () => {
    const { context, state } = panel();
    await perform(context, runTefTest);
    expect(state().tefNotice).toEqual({ tone: 'success', text: 'TEF de homologação: comunicação disponível.' });
    applyChange(context, tefModeChosen(state(), 'PAYER'));
    expect(state()).toMatchObject({ tefNotice: null, edited: { tefMode: 'PAYER', tefEndpoint: 'http://127.0.0.1:6060', tefTimeoutSeconds: 180 } });
  });
});

describe('the shell\'s actions', () => {
  type Case = [
    string,
    (context: DeviceCenterContext) => Promise<void>,
    keyof DeviceCenterShell,
    'actionNotice' | 'retryNotice' | 'resetNotice',
    string,
  ];
  const cases: Case[] = [
    ['saving', (context) => perform(context, saveConfiguration), 'onSave', 'actionNotice', 'Falha ao salvar as configurações'],
    ['the change of terminal', (context) => perform(context, changeTerminal), 'onChangeTerminal', 'actionNotice', 'Falha ao liberar o terminal'],
    ['ending the session', (context) => perform(context, logout), 'onLogout', 'actionNotice', 'Falha ao encerrar a sessão'],
    ['a reprocess', (context) => perform(context, retryEvent, 'event-7'), 'onRetry', 'retryNotice', 'Falha ao reprocessar o evento'],
    ['the reset', (context) => perform(context, confirmReset), 'onResetAsNew', 'resetNotice', 'Não foi possível resetar o terminal'],
  ];

  it.each(cases)('%s shows an error\'s message (a host refusal\'s is the host\'s text), else its own text, and clears it when it completes', async (_case, run, handler, field, fallback) => {
    const { context, shell, state } = panel();
    for (const [refusal, shown] of [
      [new Error('Concilie o pagamento Payer antes'), 'Concilie o pagamento Payer antes'],
      [new Error('Falha de rede'), 'Falha de rede'],
      ['texto solto', fallback],
      [new Error(''), fallback],
      [undefined, fallback],
    ] as const) {
      shell[handler].mockRejectedValueOnce(refusal);
      await run(context);
      expect(state()[field]).toEqual(failure(shown));
    }
    shell[handler].mockResolvedValueOnce(undefined);
    await run(context);
    expect(state()[field]).toBeNull();
  });

  it('saving hands the shell the copy as it stood when pressed', async () => {
    const { context, shell, state } = panel();
    applyChange(context, edited(state(), { printCopies: 0 }));
    await perform(context, saveConfiguration);
    expect(shell.onSave).toHaveBeenCalledWith({ ...configuration, printCopies: 0 });
  });

  it('the change of terminal runs only when the operator says yes', async () => {
    const { context, shell, confirm } = panel({ confirm: false });
    await perform(context, changeTerminal);
    expect(confirm).toHaveBeenCalledWith(CHANGE_TERMINAL_QUESTION);
    expect(shell.onChangeTerminal).not.toHaveBeenCalled();
  });

  it('the reset passes reason and phrase as typed, is marked while the shell works, and a refusal keeps both', async () => {
    const refusal = gate<undefined>();
    const { context, shell, state } = panel();
    shell.onResetAsNew.mockReturnValueOnce(refusal.promise);
    applyChange(context, { resetOpen: true, resetReason: 'ok!', resetConfirmation: ' resetar-abcdef ' });
    const running = perform(context, confirmReset);
    await waitUntil(() => shell.onResetAsNew.mock.calls.length === 1);
    expect(shell.onResetAsNew).toHaveBeenCalledWith('ok!', ' resetar-abcdef ');
    expect(state().resetting).toBe(true);

    refusal.fail(new Error('Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.'));
    await running;
    expect(state()).toMatchObject({
      resetting: false,
      resetOpen: true,
      resetReason: 'ok!',
      resetConfirmation: ' resetar-abcdef ',
      resetNotice: failure('Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.'),
    });
    applyChange(context, RESET_CLOSED);
    expect(state()).toMatchObject({ resetOpen: false, resetReason: '', resetConfirmation: '', resetNotice: null });
  });
});
