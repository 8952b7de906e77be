import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCardHost, type FakeCardHost } from '../test/fake-card/fakeCardHost';
import type { PrintDocument, PrinterInfo } from './ports';
import { listPrinters } from './printerDiscovery';
import { printDocumentText } from './printText';
import { DisabledPrinter, SystemPrinter } from './systemPrinter';

// The host's printer list as list_system_printer_details answers it.
const QUEUES: PrinterInfo[] = [
  { name: 'Microsoft Print to PDF', isDefault: false, offline: false, status: 'Pronta', driverName: 'Microsoft Print To PDF', portName: 'PORTPROMPT:' },
  { name: 'EPSON TM-T20X Receipt', isDefault: true, offline: false, status: 'Pronta', driverName: 'EPSON TM-T20X', portName: 'USB001' },
  { name: 'Elgin i9', isDefault: false, offline: true, status: 'Offline', driverName: null, portName: null },
  { name: 'Bematech', isDefault: false, offline: false, status: 'Instalada', driverName: null, portName: null },
];

const receipt: PrintDocument = {
  title: 'TORVIN · TESTE DE IMPRESSÃO',
  lines: [{ text: '16/12/2026 11:00' }, { text: 'Impressora configurada com sucesso.', align: 'CENTER', emphasized: true }],
};
const danfce: PrintDocument = {
  title: 'DANFC-e',
  fiscal: true,
  lines: [],
  graphic: { kind: 'DANFCE_80MM', pdfBase64: 'JVBERi0=', pngBase64: 'iVBORw0=' },
};

let host: FakeCardHost;
let queues: PrinterInfo[];
beforeEach(async () => {
  queues = QUEUES;
  host = installFakeCardHost(() => {}, {
    list_system_printer_details: () => queues,
    print_fiscal_document: () => null,
    print_system_document: () => null,
  });
  // The page keeps one list for 30 s; start each test from the host's current one.
  await listPrinters(true);
});
afterEach(() => host.uninstall());

describe('SystemPrinter health', () => {
  it.each<[string, string, object]>([
    ['an empty name', '', { name: 'Impressora térmica', status: 'NOT_CONFIGURED', message: 'Selecione uma impressora nas configurações do terminal.' }],
    ['a queue that matches', 'EPSON TM-T20X', { name: 'EPSON TM-T20X Receipt', status: 'READY', message: 'Driver EPSON TM-T20X · porta USB001' }],
    ['the default marker', '__WINDOWS_DEFAULT__', { name: 'EPSON TM-T20X Receipt', status: 'READY' }],
    ['a queue without driver and port', 'Bematech', { name: 'Bematech', status: 'READY', message: 'Driver do Windows · porta padrão' }],
    ['an offline queue', 'Elgin i9', { name: 'Elgin i9', status: 'DISCONNECTED', message: 'A fila existe, mas o Windows informa que a impressora está offline.' }],
    [
      'a name not installed',
      'Daruma DR800',
      {
        name: 'Daruma DR800',
        status: 'DISCONNECTED',
        message: 'Impressora não encontrada no Windows. Disponíveis: Microsoft Print to PDF, EPSON TM-T20X Receipt, Elgin i9, Bematech.',
      },
    ],
  ])('%s', async (_case, printerName, expected) => {
    await expect(new SystemPrinter(printerName, 80).health()).resolves.toMatchObject({ kind: 'THERMAL_PRINTER', ...expected });
  });

  it('the default marker without a default queue names the marker and the queues', async () => {
    queues = QUEUES.map((queue) => ({ ...queue, isDefault: false }));
    await listPrinters(true);
    await expect(new SystemPrinter('__WINDOWS_DEFAULT__', 80).health()).resolves.toMatchObject({
      name: '__WINDOWS_DEFAULT__',
      status: 'DISCONNECTED',
      message: expect.stringContaining('Disponíveis: Microsoft Print to PDF, EPSON'),
    });
  });

  it('a failed listing counts as no queue for health and is passed on by print', async () => {
    host.uninstall();
    host = installFakeCardHost(() => {}, {
      list_system_printer_details: () => {
        throw 'O Windows não conseguiu consultar as impressoras: spooler parado';
      },
    });
    // A fresh page: no list held from before.
    vi.resetModules();
    const fresh = await import('./systemPrinter');
    await expect(new fresh.SystemPrinter('EPSON', 80).health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'Impressora não encontrada no Windows. Disponíveis: nenhuma.',
    });
    await expect(new fresh.SystemPrinter('EPSON', 80).print(receipt)).rejects.toThrow(
      'O Windows não conseguiu consultar as impressoras: spooler parado',
    );
  });

  it('outside the host the list is empty and the queue is not found', async () => {
    host.uninstall();
    await expect(listPrinters(true)).resolves.toEqual([]);
    await expect(new SystemPrinter('EPSON', 80).health()).resolves.toMatchObject({
      status: 'DISCONNECTED',
      message: 'Impressora não encontrada no Windows. Disponíveis: nenhuma.',
    });
  });
});

describe('SystemPrinter print', () => {
  it('prints the text form on the resolved queue at the printer width', async () => {
    await new SystemPrinter('epson tm-t20x', 58).print(receipt);
    expect(host.callsOf('print_system_document')).toEqual([
      { printerName: 'EPSON TM-T20X Receipt', content: printDocumentText(receipt, 58), widthMm: 58 },
    ]);
  });

  it('prints only the image of a document with a graphic', async () => {
    await new SystemPrinter('__WINDOWS_DEFAULT__', 80).print({ ...danfce, lines: [{ text: 'ignored' }] });
    expect(host.callsOf('print_fiscal_document')).toEqual([
      { printerName: 'EPSON TM-T20X Receipt', pdfBase64: 'JVBERi0=', pngBase64: 'iVBORw0=' },
    ]);
    expect(host.callsOf('print_system_document')).toEqual([]);
  });

  it.each<[string, string, number, PrintDocument, string]>([
    ['no printer name', '', 80, receipt, 'Impressora térmica não configurada'],
    ['a name not installed', 'Daruma DR800', 80, receipt, 'A impressora Daruma DR800 não foi encontrada no Windows. Verifique o driver e abra Dispositivos para atualizar as filas.'],
    ['an offline queue', 'Elgin i9', 80, receipt, 'A impressora Elgin i9 está marcada como offline no Windows.'],
    ['a graphic on 58 mm', 'EPSON', 58, danfce, 'A impressão fiscal nativa exige impressora configurada para papel de 80 mm.'],
    ['a graphic of another kind', 'EPSON', 80, { ...danfce, graphic: { ...danfce.graphic!, kind: 'DANFCE_58MM' } }, 'A impressão fiscal nativa exige impressora configurada para papel de 80 mm.'],
    ['a fiscal document without a graphic', 'EPSON', 80, { ...receipt, fiscal: true }, 'DANFC-e gráfico indisponível. Não será impresso um cupom fiscal incompleto.'],
  ])('refuses %s before calling the host', async (_case, printerName, width, document, text) => {
    await expect(new SystemPrinter(printerName, width).print(document)).rejects.toThrow(new Error(text));
    expect(host.callsOf('print_system_document')).toEqual([]);
    expect(host.callsOf('print_fiscal_document')).toEqual([]);
  });

  it('the default marker with no default queue has its own text', async () => {
    queues = QUEUES.map((queue) => ({ ...queue, isDefault: false }));
    await listPrinters(true);
    await expect(new SystemPrinter('__WINDOWS_DEFAULT__', 80).print(receipt)).rejects.toThrow(
      'O Windows não possui uma impressora padrão. Selecione uma fila na Central de dispositivos.',
    );
  });

  it('passes the host refusal on with its text', async () => {
    host.uninstall();
    host = installFakeCardHost(() => {}, {
      list_system_printer_details: () => QUEUES,
      print_fiscal_document: () => {
        throw 'Impressão fiscal não confirmada. Confira fila, papel de 80 mm e tamanho do cupom antes de reimprimir; não reemita a nota';
      },
    });
    const failure = new SystemPrinter('EPSON', 80).print(danfce);
    await expect(failure).rejects.toBeInstanceOf(Error);
    await expect(failure).rejects.toThrow(/^Impressão fiscal não confirmada/);
  });
});

describe('text form', () => {
  it('lays the test page out on 80 mm line by line', () => {
    expect(printDocumentText(receipt, 80).split('\n')).toEqual([
      'TORVIN · TESTE DE IMPRESSÃO',
      '-'.repeat(48),
      '16/12/2026 11:00',
      'Impressora configurada com sucesso.',
      '-'.repeat(48),
      '',
      '',
    ]);
  });

  it.each([
    [58, undefined, 32, 2 + 5],
    [80, undefined, 48, 2 + 5],
    [80, '3519 0101 QR', 48, 2 + 8],
  ])('width %d, qrCode %j: rules of %d dashes and %d entries', (width, qrCode, dashes, entries) => {
    const text = printDocumentText({ ...receipt, ...(qrCode === undefined ? {} : { qrCode }) }, width);
    const lines = text.split('\n');
    expect(lines).toHaveLength(entries);
    expect(lines[1]).toBe('-'.repeat(dashes));
    expect(text.endsWith(`${'-'.repeat(dashes)}\n\n`)).toBe(true);
    expect(text).not.toContain('\r');
    if (qrCode !== undefined) expect(lines.slice(-6, -3)).toEqual(['-'.repeat(dashes), 'CONSULTE PELA CHAVE/QR CODE:', qrCode]);
  });

  it('an absent title or line text gives an empty line', () => {
    const document = { lines: [{}] } as unknown as PrintDocument;
    expect(printDocumentText(document, 80).split('\n').slice(0, 3)).toEqual(['', '-'.repeat(48), '']);
  });
});

describe('DisabledPrinter', () => {
  it('reports printing switched off and refuses to print', async () => {
    const printer = new DisabledPrinter();
    await expect(printer.health()).resolves.toEqual({ kind: 'THERMAL_PRINTER', name: 'Impressão desativada', status: 'NOT_CONFIGURED' });
    await expect(printer.print(receipt)).rejects.toThrow('Impressão automática está desativada neste terminal');
  });
});
