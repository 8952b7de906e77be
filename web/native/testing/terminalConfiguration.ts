// A stored configuration for tests: a terminal on the fake
// ERP's address, simulating its devices, changed by what each test needs.

import type { TerminalConfiguration } from '../types';

/** The configuration a test starts from, with `overrides` laid over it. */
export function terminalConfiguration(overrides: Partial<TerminalConfiguration> = {}): TerminalConfiguration {
  return {
    apiBaseUrl: 'http://127.0.0.1:4010/api',
    touchMode: false,
    autoFullscreen: false,
    simulatorMode: true,
    updateChannel: 'stable',
    printerMode: 'SIMULATED',
    printerName: null,
    printerWidth: 80,
    autoPrintNonFiscal: true,
    autoPrintFiscal: true,
    printCopies: 1,
    openDrawerOnCash: false,
    tefMode: 'SIMULATED',
    tefTimeoutSeconds: 45,
    ...overrides,
  };
}
