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
import { applyChange, type ShellContext } from './shellState';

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
 * Stores the snapshot the ERP sent, once the catalogue has read and checked
 * it off the page's main thread into the header given (an empty answer, null,
 * fails with INVALID_ANSWER_MESSAGE and nothing is stored). Inside the host
 * the catalogue's worker uploads the text itself and only its token crosses
 * here. Only a successful save moves the snapshot's age. The header is in use
 * only once `holdSnapshot` adopts it; a failed save ends its catalogue.
 */
export async function saveSnapshot(context: ShellContext, header: SnapshotHeader | null): Promise<SnapshotHeader> {
  if (header === null) throw new Error(INVALID_ANSWER_MESSAGE);
  try {
    const stored = await context.catalogue.storedForm(header, context.store.takesUploadedSnapshot());
    await context.store.saveSyncSnapshot(header.terminalId, stored);
  } catch (failure) {
    context.catalogue.discard(header);
    throw failure;
  }
  context.holders.lastSnapshotSaveAt = context.now();
  return header;
}

/**
 * The terminal's snapshot from the ERP, fetched by the catalogue's worker
 * through the client's request pipeline, so its text never crosses the page's
 * main thread: the header of the catalogue it became, null for an empty answer.
 */
export function fetchSnapshot(context: ShellContext, client: CentralApiClient, terminalId: string): Promise<SnapshotHeader | null> {
  return client.syncBootstrap(terminalId, (url, init) => context.catalogue.fetchAnswer(url, init));
}

/** Downloads the terminal's snapshot from the ERP and stores it (`saveSnapshot`). */
export async function downloadSnapshot(context: ShellContext, client: CentralApiClient, terminalId: string): Promise<SnapshotHeader> {
  return saveSnapshot(context, await fetchSnapshot(context, client, terminalId));
}

/**
 * Puts a snapshot in use: the header into the shell's state, its catalogue
 * answering the offline searches from now on. False, and nothing changed,
 * when a snapshot loaded later is in use already.
 */
export function holdSnapshot(context: ShellContext, header: SnapshotHeader): boolean {
  if (!context.catalogue.adopt(header)) return false;
  applyChange(context, { snapshot: header });
  return true;
}

export async function loadOrganisation(context: ShellContext): Promise<{ companies: Company[]; units: BusinessUnit[] }> {
  const client = context.holders.apiClient;
  if (client === undefined) return { companies: [], units: [] };
  const [companies, units] = await Promise.all([client.companies(), client.businessUnits()]);
  applyChange(context, { companies, units });
  return { companies, units };
}

/**
 * The old set is disconnected before the new one is drawn, so no scanner of
 * an older set keeps listening to the keyboard.
 */
export async function replaceDevices(context: ShellContext, configuration: TerminalConfiguration): Promise<void> {
  await new DeviceHub(context.shell.get().devices).disconnect();
  applyChange(context, { devices: context.makeDevices(configuration) });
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
  const held = context.shell.get().bootstrapResult;
  if (held !== undefined) applyChange(context, { bootstrapResult: { ...held, configuration: merged } });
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
