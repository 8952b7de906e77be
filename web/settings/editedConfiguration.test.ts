import { describe, expect, it } from 'vitest';
import type { TerminalConfiguration } from '../native/types';
import { numberFieldValue, withAutomaticPrinter, withTefMode } from './editedConfiguration';
import { canConfirmReset, resetPhrase } from './resetPhrase';
import { hasUnsyncedEvents } from '../native/syncCounters';

const configuration: TerminalConfiguration = {
  apiBaseUrl: 'http://127.0.0.1:4010',
  companyId: 'company-1',
  terminalId: 'terminal-1',
  touchMode: false,
  autoFullscreen: true,
  simulatorMode: true,
  updateChannel: 'stable',
  printerMode: 'SIMULATED',
  printerWidth: 58,
  autoPrintNonFiscal: true,
  autoPrintFiscal: true,
  printCopies: 2,
  openDrawerOnCash: true,
  tefMode: 'LOCAL_REST',
  tefEndpoint: 'http://127.0.0.1:9090',
  tefMerchantId: 'M-77',
  tefToken: 'segredo',
  tefTimeoutSeconds: 45,
};

describe('number fields', () => {
  it.each([
    ['', 0],
    ['   ', 0],
    ['3', 3],
    ['2.5', 2.5],
    ['0', 0],
    ['abc', 0],
  ])('%j stores %d', (typed, stored) => {
    expect(numberFieldValue(typed)).toBe(stored);
  });
});

describe('changing the TEF mode', () => {
  it('choosing the Payer checkout puts its address and limit in place and drops token and merchant code', () => {
    const payer = withTefMode(configuration, 'PAYER');
    expect(payer).toMatchObject({ tefMode: 'PAYER', tefEndpoint: 'http://127.0.0.1:6060', tefTimeoutSeconds: 180 });
    expect(payer.tefToken ?? null).toBeNull();
    expect(payer.tefMerchantId ?? null).toBeNull();
    expect(payer.terminalId).toBe('terminal-1');
  });

  it('leaving the Payer checkout keeps its address for the next mode', () => {
    const back = withTefMode(withTefMode(configuration, 'PAYER'), 'LOCAL_REST');
    expect(back.tefMode).toBe('LOCAL_REST');
    expect(back.tefEndpoint).toBe('http://127.0.0.1:6060');
    expect(back.tefTimeoutSeconds).toBe(180);
  });

  it.each(['DISABLED', 'SIMULATED', 'LOCAL_REST'])('%s changes nothing but the mode', (mode) => {
    expect(withTefMode(configuration, mode)).toEqual({ ...configuration, tefMode: mode });
  });
});

describe('the automatic printer choice', () => {
  it('prints for real on the chosen queue, keeping the paper width', () => {
    expect(withAutomaticPrinter(configuration, '__WINDOWS_DEFAULT__')).toEqual({
      ...configuration,
      simulatorMode: false,
      printerMode: 'SYSTEM',
      printerName: '__WINDOWS_DEFAULT__',
      printerWidth: 58,
    });
  });

  it('takes 80 mm when no width is stored', () => {
    const { printerWidth: _dropped, ...withoutWidth } = configuration;
    expect(withAutomaticPrinter(withoutWidth as TerminalConfiguration, 'EPSON TM-T20X').printerWidth).toBe(80);
  });
});

describe('the reset phrase', () => {
  const deviceId = '0123456789abcdef0123456789abcdef';
  const phrase = resetPhrase(deviceId);

  it('is RESETAR- and the last six characters of the device id upper-cased', () => {
    expect(phrase).toBe('RESETAR-ABCDEF');
  });

  it.each([
    ['a reason of two characters', 'ok', phrase, false, false],
    ['a reason of two characters padded with spaces', '  ok  ', phrase, false, false],
    ['a reason of three characters', 'sim', phrase, false, true],
    ['the phrase in lower case with spaces around', 'máquina de testes', '  resetar-abcdef ', false, true],
    ['another device\'s phrase', 'máquina de testes', 'RESETAR-ABCDE0', false, false],
    ['an empty confirmation', 'máquina de testes', '', false, false],
    ['a reset already running', 'máquina de testes', phrase, true, false],
  ])('%s: enabled %s', (_case, reason, confirmation, resetting, enabled) => {
    expect(canConfirmReset({ reason, confirmation, resetting }, phrase)).toBe(enabled);
  });
});

describe('unsynchronised events', () => {
  it.each([
    [{ pending: 0, failed: 0, deadLetter: 0 }, false],
    [{ pending: 1, failed: 0, deadLetter: 0 }, true],
    [{ pending: 0, failed: 2, deadLetter: 0 }, true],
    [{ pending: 0, failed: 0, deadLetter: 1 }, true],
  ])('%j: %s', (sync, unsynced) => {
    expect(hasUnsyncedEvents(sync)).toBe(unsynced);
  });
});
