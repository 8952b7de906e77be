// What follows an accepted operator, the same after a sign-in and after a
// renewed stored session: the organisation, the check that the configured
// terminal is still this device's, its fresh snapshot (stored before the
// workspace shows, so a start offline later sells from it), the central
// printer profile, and the screen.

import type { CentralApiClient } from '../api/centralApiClient';
import type { BootstrapResult } from '../native/types';
import { applyChange, configurationOf, type ShellContext } from './shellState';
import { adoptPrinterProfile, downloadSnapshot, holdSnapshot, loadOrganisation, terminalNameOf } from './sharedOperations';
import { isTerminalStillValid, releaseTerminal } from './terminalRelease';

export function unavailableTerminalReason(terminalName: string): string {
  return `O terminal ${terminalName} não está mais disponível. Selecione o terminal correto para continuar.`;
}

export function removedTerminalReason(terminalName: string): string {
  return `O terminal ${terminalName} foi removido. Selecione um terminal ativo para continuar.`;
}

/** How the entry ended: on a screen of this operator's, or with the terminal released (activation or recovery shown). */
export type EntryEnd = 'ENTERED' | 'RELEASED';

/**
 * Ends on activation without a configured terminal, on the workspace with the
 * terminal's snapshot in use, or releases a terminal the ERP no longer gives
 * this device. Failures pass to the caller: a terminal the ERP answers as
 * unknown is released there, as are the failures of the sign-in itself.
 */
export async function enterAfterSignIn(
  context: ShellContext,
  result: BootstrapResult,
  client: CentralApiClient,
): Promise<EntryEnd> {
  const { units } = await loadOrganisation(context);
  applyChange(context, { connectivity: 'ONLINE' });
  const configuration = result.configuration;
  const terminalId = configuration.terminalId;
  if (!terminalId) {
    applyChange(context, { screen: 'SETUP' });
    return 'ENTERED';
  }
  if (!isTerminalStillValid(configuration, units, result.device.deviceId)) {
    await releaseTerminal(context, result, unavailableTerminalReason(terminalNameOf(configuration)));
    return 'RELEASED';
  }
  const snapshot = await downloadSnapshot(context, client, terminalId);
  holdSnapshot(context, snapshot);
  // The profile goes onto the configuration held now, not the one this entry
  // started with: the download can be long, and whatever was saved meanwhile
  // (the device centre, a profile applied by another snapshot) must not be
  // overwritten by the older copy.
  await adoptPrinterProfile(context, configurationOf(context.shell.get()) ?? configuration, snapshot);
  applyChange(context, { screen: 'WORKSPACE' });
  return 'ENTERED';
}
