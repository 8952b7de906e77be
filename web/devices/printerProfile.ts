// Merging the printer settings that the ERP manages centrally for a terminal
// into the local configuration.

import type { CentralPrinterProfile } from '../api/records';
import type { TerminalConfiguration } from '../native/types';

function clampCopies(copies: number): number {
  if (!Number.isFinite(copies)) return 1;
  return Math.min(3, Math.max(1, Math.trunc(copies)));
}

/**
 * The configuration with a managed profile's printer settings applied, or the
 * very same object when there is no profile or it is not managed.
 */
export function applyCentralPrinterProfile(
  configuration: TerminalConfiguration,
  profile: CentralPrinterProfile | null | undefined,
): TerminalConfiguration {
  if (profile == null || profile.printerProfileManaged !== true) return configuration;
  const mode = profile.printerMode ?? configuration.printerMode;
  const trimmedName = typeof profile.printerName === 'string' ? profile.printerName.trim() : '';
  const name = trimmedName === '' ? undefined : trimmedName;
  return {
    ...configuration,
    printerMode: mode,
    printerName: mode === 'SYSTEM' ? (name ?? configuration.printerName) : name,
    printerWidth: profile.printerWidth === 58 ? 58 : 80,
    autoPrintNonFiscal: profile.autoPrintNonFiscal ?? configuration.autoPrintNonFiscal,
    autoPrintFiscal: profile.autoPrintFiscal ?? configuration.autoPrintFiscal,
    printCopies: clampCopies(profile.printCopies ?? configuration.printCopies),
  };
}

/** True when the six printer fields are equal, field by field. */
export function samePrinterSettings(left: TerminalConfiguration, right: TerminalConfiguration): boolean {
  return (
    left.printerMode === right.printerMode &&
    left.printerName === right.printerName &&
    left.printerWidth === right.printerWidth &&
    left.autoPrintNonFiscal === right.autoPrintNonFiscal &&
    left.autoPrintFiscal === right.autoPrintFiscal &&
    left.printCopies === right.printCopies
  );
}
