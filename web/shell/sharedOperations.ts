// Operations of the shell that several flows share: storing a snapshot and
// putting it in use, loading the organisation, replacing the device set,
// adopting the central printer profile, writing a log entry.

import type { CentralApiClient } from '../api/centralApiClient';
import { INVALID_ANSWER_MESSAGE } from '../api/centralApiError';
import type { BusinessUnit, Company } from '../api/records';
import type { SnapshotHeader } from '../native/snapshotRecords';
import { DeviceHub } from '../devices/deviceHub';
import { applyCentralPrinterProfile, samePrinterSettings } from '../devices/printerProfile';
import type { LogCategory, LogLevel, TerminalConfiguration } from '../native/types';
import type { ShellContext } from './shellState';

export function log(
  context: ShellContext,
  level: LogLevel,
  category: LogCategory,
  message: string,
  logContext?: unknown,
): Promise<void> {
  return context.store.appendLocalLog(level, category, message, logContext);
}

/**
 * Stores the ERP's snapshot text as it was received, once the catalogue has
 * read and checked it off the page's main thread (a malformed answer fails
 * with INVALID_ANSWER_MESSAGE and nothing is stored). Only a successful save
 * moves the snapshot's age. The header answered is in use only once
 * `holdSnapshot` adopts it; a failed save ends its catalogue.
 */
export async function saveSnapshot(context: ShellContext, text: string | null): Promise<SnapshotHeader> {
  const header = text === null ? undefined : await context.catalogue.load(text, 'answer');
  if (text === null || header === undefined) throw new Error(INVALID_ANSWER_MESSAGE);
  try {
    await context.store.saveSyncSnapshotText(header.terminalId, text);
  } catch (failure) {
    context.catalogue.discard(header);
    throw failure;
  }
  context.holders.lastSnapshotSaveAt = context.now();
  return header;
}

/** Downloads the terminal's snapshot from the ERP and stores it (`saveSnapshot`). */
export async function downloadSnapshot(context: ShellContext, client: CentralApiClient, terminalId: string): Promise<SnapshotHeader> {
  return saveSnapshot(context, await client.syncBootstrapText(terminalId));
}

/**
 * Puts a snapshot in use: the header into the shell's state, its catalogue
 * answering the offline searches from now on. False, and nothing changed,
 * when a snapshot loaded later is in use already.
 */
export function holdSnapshot(context: ShellContext, header: SnapshotHeader): boolean {
  if (!context.catalogue.adopt(header)) return false;
  context.apply({ snapshot: header });
  return true;
}

export async function loadOrganisation(context: ShellContext): Promise<{ companies: Company[]; units: BusinessUnit[] }> {
  const client = context.holders.apiClient;
  if (client === undefined) return { companies: [], units: [] };
  const [companies, units] = await Promise.all([client.companies(), client.businessUnits()]);
  context.apply({ companies, units });
  return { companies, units };
}

/**
 * The old set is disconnected before the new one is drawn, so no scanner of
 * an older set keeps listening to the keyboard.
 */
export async function replaceDevices(context: ShellContext, configuration: TerminalConfiguration): Promise<void> {
  await new DeviceHub(context.state().devices).disconnect();
  context.apply({ devices: context.makeDevices(configuration) });
}

/** The configuration to go on with once the snapshot's central printer profile is applied. */
export async function adoptPrinterProfile(
  context: ShellContext,
  configuration: TerminalConfiguration,
  snapshot: SnapshotHeader,
): Promise<TerminalConfiguration> {
  const merged = applyCentralPrinterProfile(configuration, snapshot.context?.terminal);
  if (merged === configuration || samePrinterSettings(merged, configuration)) return configuration;
  await context.store.saveTerminalConfiguration(merged);
  await replaceDevices(context, merged);
  const held = context.state().bootstrapResult;
  if (held !== undefined) context.apply({ bootstrapResult: { ...held, configuration: merged } });
  await log(context, 'INFO', 'printer', 'Perfil central de impressão aplicado', {
    terminalId: snapshot.terminalId,
    printerName: merged.printerName,
    printerWidth: merged.printerWidth,
  });
  return merged;
}

/** The configured terminal's name for the release texts, or "anterior". */
export function terminalNameOf(configuration: TerminalConfiguration | undefined): string {
  const name = configuration?.terminalName;
  return name ? name : 'anterior';
}

/** Whether the configuration is bound to an ERP terminal: a terminal id that is not empty. */
export function namesTerminal(
  configuration: TerminalConfiguration | undefined,
): configuration is TerminalConfiguration & { terminalId: string } {
  return typeof configuration?.terminalId === 'string' && configuration.terminalId !== '';
}
