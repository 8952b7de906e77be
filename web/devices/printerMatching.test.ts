import { describe, expect, it } from 'vitest';
import type { PrinterInfo } from './ports';
import {
  choosePrinterAutomatically,
  isVirtualPrinter,
  normalizePrinterName,
  printerNameTokens,
  resolvePrinterQueue,
} from './printerMatching';

const queue = (name: string, extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  name,
  isDefault: false,
  offline: false,
  status: 'Pronta',
  driverName: null,
  portName: null,
  ...extra,
});

describe('normal forms', () => {
  it.each([
    ['EPSON TM-T20X Receipt', 'epsontmt20xreceipt'],
    ['Impressão Fiscal Ñ', 'impressaofiscaln'],
    ['--- ** ---', ''],
    ['Кассовый принтер', ''],
  ])('normalizePrinterName(%j) = %j', (name, form) => {
    expect(normalizePrinterName(name)).toBe(form);
  });

  it.each([
    ['Elgin i9 (USB)', ['elgin', '9', 'usb']],
    ['MP-4200 TH (Copiar 1)', ['mp', '4200', 'th', 'copiar', '1']],
    ['Bematech MP-4200 TH', ['bematech', 'mp', '4200', 'th']],
    ['a b c', []],
  ])('printerNameTokens(%j)', (name, tokens) => {
    expect(printerNameTokens(name)).toEqual(tokens);
  });
});

describe('isVirtualPrinter', () => {
  it.each([
    ['Microsoft Print to PDF', true],
    ['Fax', true],
    ['OneNote (Desktop)', true],
    ['Microsoft XPS Document Writer', true],
    ['PDFCreator', true],
    ['Adobe PDF', true],
    ['EPSON TM-T20X', false],
  ])('%j is virtual: %s', (name, virtual) => {
    expect(isVirtualPrinter(name)).toBe(virtual);
  });
});

describe('choosePrinterAutomatically', () => {
  it.each([
    ['a physical default queue gives the default marker', [queue('Fax'), queue('EPSON', { isDefault: true })], '__WINDOWS_DEFAULT__'],
    ['a virtual default is passed over for the first physical queue', [queue('Microsoft Print to PDF', { isDefault: true }), queue('Elgin i9')], 'Elgin i9'],
    ['an offline default is passed over', [queue('EPSON', { isDefault: true, offline: true }), queue('Elgin i9')], 'Elgin i9'],
    ['only offline or virtual queues give nothing', [queue('EPSON', { offline: true }), queue('Fax')], undefined],
    ['no queue gives nothing', [], undefined],
  ])('%s', (_case, printers, choice) => {
    expect(choosePrinterAutomatically(printers)).toBe(choice);
  });
});

describe('resolvePrinterQueue', () => {
  it.each([
    ['the default marker gives the default queue', '__WINDOWS_DEFAULT__', ['A', 'B'], 'B', 'B'],
    ['the default marker without a default gives nothing', '__WINDOWS_DEFAULT__', ['A', 'B'], undefined, undefined],
    ['names equal by case come first', 'epson tm-t20x', ['EPSON TM-T20X Receipt', 'EPSON TM-T20X'], undefined, 'EPSON TM-T20X'],
    ['a queue whose form contains the configured one', 'EPSON TM-T20X', ['Elgin', 'EPSON TM-T20X Receipt'], undefined, 'EPSON TM-T20X Receipt'],
    ['a queue whose form is contained in the configured one', 'Elgin i9 USB Receipt', ['Fax', 'Elgin i9'], undefined, 'Elgin i9'],
    ['every token of the configured name', 'Elgin i9 (USB)', ['USB Elgin 9 térmica'], undefined, 'USB Elgin 9 térmica'],
    ['MP-4200: the model rule when bematech is missing', 'Bematech MP-4200 TH', ['Fax', 'MP-4200 TH (Copiar 1)'], undefined, 'MP-4200 TH (Copiar 1)'],
    ['MP-4200 with no such queue', 'Bematech MP-4200 TH', ['Fax', 'EPSON'], undefined, undefined],
    ['IM602: a POS80 queue', 'Kiosk IM602 térmica', ['Fax', 'POS-80 Series'], undefined, 'POS-80 Series'],
    ['nothing matches', 'Daruma DR800', ['EPSON TM-T20X'], undefined, undefined],
    // An empty normal form is contained in every name: it must not pick the first queue.
    ['a configured name with no letter or digit is not found', '***', ['EPSON TM-T20X', 'Elgin'], undefined, undefined],
    ['a configured name in another script is not found', 'Принтер', ['EPSON TM-T20X'], undefined, undefined],
    ['a queue named in another script is not matched by containment', 'EPSON', ['Принтер', 'EPSON TM'], undefined, 'EPSON TM'],
  ])('%s', (_case, configured, queues, defaultQueue, resolved) => {
    expect(resolvePrinterQueue(configured, queues, defaultQueue)).toBe(resolved);
  });
});
