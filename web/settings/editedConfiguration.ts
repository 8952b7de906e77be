// How the device centre's fields write into the edited copy of the terminal
// configuration, and the values a field shows when the stored one is absent.
// The panel checks nothing here: what is typed is stored, and the addresses
// are checked by the adapters when they are used.

import type { TerminalConfiguration } from '../native/types';

export const DEFAULT_PRINTER_MARKER_VALUE = '__WINDOWS_DEFAULT__';
export const PAYER_DEFAULT_ENDPOINT = 'http://127.0.0.1:6060';
export const PAYER_DEFAULT_TIMEOUT_SECONDS = 180;
export const LOCAL_TEF_DEFAULT_TIMEOUT_SECONDS = 45;

/**
 * The number a number field stores: an emptied field (or one the engine
 * reports as empty because it holds no number) stores 0.
 */
export function numberFieldValue(typed: string): number {
  if (typed.trim() === '') return 0;
  const value = Number(typed);
  return Number.isFinite(value) ? value : 0;
}

export function shownPrinterMode(configuration: TerminalConfiguration): string {
  return configuration.printerMode ?? 'SIMULATED';
}

export function shownTefMode(configuration: TerminalConfiguration): string {
  return configuration.tefMode ?? 'DISABLED';
}

export function shownPrinterWidth(configuration: TerminalConfiguration): number {
  return configuration.printerWidth ?? 80;
}

/**
 * Changing the TEF mode. The Payer checkout listens on its own fixed address
 * and needs neither a token nor a merchant code, so choosing it puts its
 * address and limit in place and drops the integrator's credentials; leaving
 * it keeps whatever address was there.
 */
export function withTefMode(configuration: TerminalConfiguration, tefMode: string): TerminalConfiguration {
  if (tefMode !== 'PAYER') return { ...configuration, tefMode };
  return {
    ...configuration,
    tefMode,
    tefEndpoint: PAYER_DEFAULT_ENDPOINT,
    tefTimeoutSeconds: PAYER_DEFAULT_TIMEOUT_SECONDS,
    tefToken: null,
    tefMerchantId: null,
  };
}

/**
 * The automatic printer choice: the chosen queue (or the default-printer
 * marker) printing for real, which also turns the simulators off.
 */
export function withAutomaticPrinter(configuration: TerminalConfiguration, printerName: string): TerminalConfiguration {
  return {
    ...configuration,
    simulatorMode: false,
    printerMode: 'SYSTEM',
    printerName,
    printerWidth: configuration.printerWidth ?? 80,
  };
}
