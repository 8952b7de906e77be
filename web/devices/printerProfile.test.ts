import { describe, expect, it } from 'vitest';
import type { TerminalConfiguration } from '../native/types';
import { applyCentralPrinterProfile, samePrinterSettings } from './printerProfile';

const stored: TerminalConfiguration = {
  apiBaseUrl: 'http://127.0.0.1:3001/api',
  terminalId: 'terminal-1',
  touchMode: false,
  autoFullscreen: true,
  simulatorMode: false,
  updateChannel: 'stable',
  printerMode: 'SYSTEM',
  printerName: 'EPSON TM-T20X',
  printerWidth: 80,
  autoPrintNonFiscal: true,
  autoPrintFiscal: true,
  printCopies: 1,
  openDrawerOnCash: true,
  tefMode: 'DISABLED',
  tefTimeoutSeconds: 45,
};

describe('applyCentralPrinterProfile', () => {
  it.each([
    ['no profile', undefined],
    ['a profile that is not managed', { printerProfileManaged: false, printerMode: 'DISABLED' }],
    ['a profile without the managed flag', { printerMode: 'DISABLED', printCopies: 3 }],
  ])('%s answers the configuration itself', (_case, profile) => {
    expect(applyCentralPrinterProfile(stored, profile)).toBe(stored);
  });

  it.each([
    ['SIMULATED without a name clears the name', { printerMode: 'SIMULATED' }, { printerMode: 'SIMULATED', printerName: undefined }],
    ['SYSTEM without a name keeps the stored name', { printerMode: 'SYSTEM', printerName: '   ' }, { printerName: 'EPSON TM-T20X' }],
    ['a name is trimmed', { printerName: '  Elgin i9  ' }, { printerMode: 'SYSTEM', printerName: 'Elgin i9' }],
    ['copies above 3 give 3', { printCopies: 7 }, { printCopies: 3 }],
    ['copies of 0 give 1', { printCopies: 0 }, { printCopies: 1 }],
    ['copies absent keep the stored value', {}, { printCopies: 1 }],
    ['no width gives 80', { printerWidth: undefined }, { printerWidth: 80 }],
    ['width 58 stays 58', { printerWidth: 58 }, { printerWidth: 58 }],
    ['any other width gives 80', { printerWidth: 76 }, { printerWidth: 80 }],
    ['switches where present', { autoPrintNonFiscal: false, autoPrintFiscal: null }, { autoPrintNonFiscal: false, autoPrintFiscal: true }],
  ])('a managed profile: %s', (_case, profile, expected) => {
    const merged = applyCentralPrinterProfile(stored, { printerProfileManaged: true, ...profile });
    expect(merged).toMatchObject(expected);
    expect(merged.apiBaseUrl).toBe(stored.apiBaseUrl);
    expect(merged.terminalId).toBe(stored.terminalId);
  });

  it('a managed profile equal to the stored settings is the same printer settings', () => {
    const merged = applyCentralPrinterProfile(stored, {
      printerProfileManaged: true,
      printerMode: 'SYSTEM',
      printerName: 'EPSON TM-T20X',
      printerWidth: 80,
      autoPrintNonFiscal: true,
      autoPrintFiscal: true,
      printCopies: 1,
    });
    expect(merged).not.toBe(stored);
    expect(samePrinterSettings(merged, stored)).toBe(true);
  });
});

describe('samePrinterSettings', () => {
  it.each([
    ['printerMode', 'DISABLED'],
    ['printerName', 'Elgin'],
    ['printerWidth', 58],
    ['autoPrintNonFiscal', false],
    ['autoPrintFiscal', false],
    ['printCopies', 2],
  ])('a different %s is a different setting', (field, value) => {
    expect(samePrinterSettings(stored, { ...stored, [field]: value })).toBe(false);
  });

  it('other fields do not count', () => {
    expect(samePrinterSettings(stored, { ...stored, tefMode: 'PAYER', touchMode: true })).toBe(true);
  });
});
