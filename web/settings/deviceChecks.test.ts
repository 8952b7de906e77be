import { describe, expect, it, vi } from 'vitest';
import type { DeviceHealth, DeviceSet, PrinterInfo, PrintDocument, TefPort, ThermalPrinterPort } from '../devices';
import type { TerminalConfiguration } from '../native/types';
import { terminalConfiguration } from '../native/testing/terminalConfiguration';
import {
  NO_PRINTER_FOUND,
  configurePrinterAutomatically,
  printTestPage,
  refreshPrinters,
  testPageDocument,
  testTefCommunication,
  type DeviceCheckContext,
} from './deviceChecks';

const queue = (name: string, extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  name,
  isDefault: false,
  offline: false,
  status: 'Pronta',
  driverName: 'Generic / Text Only',
  portName: 'USB001',
  ...extra,
});

const base: TerminalConfiguration = terminalConfiguration({ apiBaseUrl: 'http://127.0.0.1:4010', printerMode: 'SYSTEM', printerName: 'termica' });

interface FakePrinter extends ThermalPrinterPort {
  name: string;
  printed: PrintDocument[];
}

/** Printers answer the health a test gives for each configured name. */
function context(options: {
  printers?: PrinterInfo[] | Error;
  health?: (name: string) => DeviceHealth;
  printFails?: string;
  tef?: DeviceHealth;
}) {
  const made: FakePrinter[] = [];
  const tefDisconnect = vi.fn(() => Promise.resolve());
  const tefAuthorize = vi.fn();
  const ctx: DeviceCheckContext = {
    listPrinters: vi.fn((force: boolean) => {
      expect(force).toBe(true);
      return options.printers instanceof Error ? Promise.reject(options.printers) : Promise.resolve(options.printers ?? []);
    }),
    choosePrinterAutomatically: (list) => {
      const kept = list.filter((p) => !p.offline && !/pdf|fax/i.test(p.name));
      if (kept.some((p) => p.isDefault)) return '__WINDOWS_DEFAULT__';
      return kept[0]?.name;
    },
    makeSystemPrinter: (name) => {
      const printer: FakePrinter = {
        name,
        printed: [],
        health: () => Promise.resolve(options.health?.(name) ?? { kind: 'THERMAL_PRINTER', name, status: 'READY' }),
        print: (document) => {
          if (options.printFails !== undefined) return Promise.reject(new Error(options.printFails));
          printer.printed.push(document);
          return Promise.resolve();
        },
        disconnect: () => Promise.resolve(),
      };
      made.push(printer);
      return printer;
    },
    createDeviceSet: () => {
      const tef = {
        health: () => Promise.resolve(options.tef ?? { kind: 'TEF', name: 'TEF de homologação', status: 'SIMULATED' }),
        authorize: tefAuthorize,
        cancel: vi.fn(),
        disconnect: tefDisconnect,
      } as unknown as TefPort;
      return { tef } as DeviceSet;
    },
    now: () => new Date('2026-12-16T14:05:09Z'),
  };
  return { ctx, made, tefDisconnect, tefAuthorize };
}

describe('listing the queues', () => {
  it.each([
    [[queue('A'), queue('B')], { tone: 'info', text: '2 fila(s) encontrada(s) no Windows. Selecione uma ou use a configuração automática.' }],
    [[], { tone: 'error', text: NO_PRINTER_FOUND }],
  ])('%j', async (printers, notice) => {
    expect(await refreshPrinters(context({ printers }).ctx)).toEqual({ printers, notice });
  });

  it('a failed listing keeps the list the panel has and shows the host\'s text', async () => {
    const outcome = await refreshPrinters(context({ printers: new Error('Falha ao consultar o spooler') }).ctx);
    expect(outcome).toEqual({ notice: { tone: 'error', text: 'Falha ao consultar o spooler' } });
  });

  it('a failure that carries no text gets the fallback', async () => {
    const outcome = await refreshPrinters(context({ printers: new Error('') }).ctx);
    expect(outcome.notice.text).toBe('Falha ao listar impressoras');
  });
});

describe('automatic configuration', () => {
  it('a physical default queue is chosen through the marker and named in the notice', async () => {
    const printers = [queue('Microsoft Print to PDF'), queue('EPSON TM-T20X', { isDefault: true })];
    expect(await configurePrinterAutomatically(context({ printers }).ctx)).toEqual({
      printers,
      choice: '__WINDOWS_DEFAULT__',
      notice: { tone: 'success', text: 'EPSON TM-T20X selecionada. Agora imprima a página de teste e salve as configurações.' },
    });
  });

  it.each([
    ['only virtual or offline queues', [queue('Microsoft Print to PDF'), queue('Fax'), queue('Elgin i9', { offline: true })],
      'As filas encontradas estão offline ou são impressoras virtuais. Ligue a impressora térmica, corrija o driver no Windows e tente novamente.'],
    ['no queue at all', [], 'O Windows não encontrou uma impressora. Instale primeiro o driver do fabricante.'],
  ])('%s: no choice', async (_case, printers, text) => {
    const outcome = await configurePrinterAutomatically(context({ printers }).ctx);
    expect(outcome.choice).toBeUndefined();
    expect(outcome.notice).toEqual({ tone: 'error', text });
  });

  it('a failed listing gives its text and no choice', async () => {
    const outcome = await configurePrinterAutomatically(context({ printers: new Error('') }).ctx);
    expect(outcome).toEqual({ notice: { tone: 'error', text: 'Falha ao configurar a impressora' } });
  });
});

describe('the test page', () => {
  it('is the fixed text document with the date and time, never fiscal', () => {
    const now = new Date('2026-12-16T14:05:09Z');
    expect(testPageDocument(now)).toEqual({
      title: 'TORVIN · TESTE DE IMPRESSÃO',
      lines: [
        { text: now.toLocaleString('pt-BR'), align: 'CENTER' },
        { text: 'Impressora configurada com sucesso.', align: 'CENTER' },
      ],
      cut: true,
    });
  });

  it.each(['SIMULATED', 'DISABLED'])('refuses at once with printer mode %s', async (printerMode) => {
    const { ctx, made } = context({});
    expect(await printTestPage(ctx, { ...base, printerMode })).toEqual({
      tone: 'error',
      text: 'Escolha Impressora instalada ou use a configuração automática antes do teste.',
    });
    expect(made).toEqual([]);
  });

  it('prints once on the chosen queue and names it', async () => {
    const { ctx, made } = context({});
    const notice = await printTestPage(ctx, { ...base, printerName: 'termica', printerWidth: 58 });
    expect(notice).toEqual({
      tone: 'success',
      text: 'Página de teste enviada para termica. Se o papel saiu corretamente, salve as configurações.',
    });
    expect(made.flatMap((printer) => printer.printed.map(() => printer.name))).toEqual(['termica']);
  });

  it('with the default-printer marker prints on the queue the health check named', async () => {
    const { ctx, made } = context({
      health: (name) => ({ kind: 'THERMAL_PRINTER', name: name === '__WINDOWS_DEFAULT__' ? 'caixa-1' : name, status: 'READY' }),
    });
    const notice = await printTestPage(ctx, { ...base, printerName: '__WINDOWS_DEFAULT__' });
    expect(notice.text).toBe('Página de teste enviada para caixa-1. Se o papel saiu corretamente, salve as configurações.');
    expect(made.filter((printer) => printer.printed.length > 0).map((printer) => printer.name)).toEqual(['caixa-1']);
  });

  it('never lands on a queue the name matching only guessed', async () => {
    const { ctx, made } = context({
      health: () => ({ kind: 'THERMAL_PRINTER', name: 'MP-4200 TH (Copiar 1)', status: 'READY' }),
    });
    const notice = await printTestPage(ctx, { ...base, printerName: 'Bematech MP-4200 TH' });
    expect(notice.tone).toBe('error');
    expect(notice.text).toContain('A fila Bematech MP-4200 TH não está instalada neste computador');
    expect(made.every((printer) => printer.printed.length === 0)).toBe(true);
  });

  it('accepts the chosen queue written in another case', async () => {
    const { ctx } = context({ health: () => ({ kind: 'THERMAL_PRINTER', name: 'Térmica Caixa', status: 'READY' }) });
    expect((await printTestPage(ctx, { ...base, printerName: 'TÉRMICA CAIXA' })).tone).toBe('success');
  });

  it.each([
    ['an offline queue', { status: 'DISCONNECTED', message: 'A fila existe, mas o Windows informa que a impressora está offline.' },
      'A fila existe, mas o Windows informa que a impressora está offline.'],
    ['no name chosen', { status: 'NOT_CONFIGURED', message: 'Selecione uma impressora nas configurações do terminal.' },
      'Selecione uma impressora nas configurações do terminal.'],
    ['a health without message', { status: 'DISCONNECTED' }, 'A impressora não está pronta no Windows.'],
  ] as const)('%s is refused with the health text', async (_case, health, text) => {
    const { ctx, made } = context({ health: (name) => ({ kind: 'THERMAL_PRINTER', name, ...health }) });
    expect(await printTestPage(ctx, base)).toEqual({ tone: 'error', text });
    expect(made.every((printer) => printer.printed.length === 0)).toBe(true);
  });

  it('a refused print shows the host\'s text', async () => {
    const { ctx } = context({ printFails: 'O Windows não conseguiu imprimir o documento' });
    expect(await printTestPage(ctx, base)).toEqual({ tone: 'error', text: 'O Windows não conseguiu imprimir o documento' });
  });
});

describe('the TEF communication test', () => {
  it.each([
    [{ kind: 'TEF', name: 'TEF de homologação', status: 'SIMULATED' }, 'success', 'TEF de homologação: comunicação disponível.'],
    [{ kind: 'TEF', name: 'TEF local', status: 'READY', message: 'O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.' },
      'success', 'TEF local: O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.'],
    [{ kind: 'TEF', name: 'TEF local', status: 'DISCONNECTED', message: 'O integrador TEF local não respondeu ao diagnóstico.' },
      'error', 'TEF local: O integrador TEF local não respondeu ao diagnóstico.'],
    [{ kind: 'TEF', name: 'Checkout Payer', status: 'ERROR' }, 'error', 'Checkout Payer: integração indisponível.'],
    [{ kind: 'TEF', name: 'TEF não configurado', status: 'NOT_CONFIGURED', message: '' }, 'error', 'TEF não configurado: integração indisponível.'],
  ] as const)('%j', async (tef, tone, text) => {
    const { ctx, tefAuthorize, tefDisconnect } = context({ tef });
    expect(await testTefCommunication(ctx, base)).toEqual({ tone, text });
    expect(tefAuthorize).not.toHaveBeenCalled();
    expect(tefDisconnect).toHaveBeenCalledOnce();
  });

  it('asks the port built from the edited configuration, unsaved as it is', async () => {
    const { ctx } = context({});
    const spy = vi.spyOn(ctx, 'createDeviceSet');
    const edited = { ...base, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9191' };
    await testTefCommunication(ctx, edited);
    expect(spy).toHaveBeenCalledWith(edited);
  });

  it('a failure to build the port gives its text', async () => {
    const { ctx } = context({});
    ctx.createDeviceSet = () => {
      throw new Error('');
    };
    expect(await testTefCommunication(ctx, base)).toEqual({ tone: 'error', text: 'Falha ao testar o TEF' });
  });
});
