// Operations of the shell that several flows share: storing a snapshot,
// loading the organisation, replacing the device set, adopting the central
// printer profile, writing a log entry.

import type { BusinessUnit, Company } from '../api/records';
import type { SyncSnapshot } from '../api/syncRecords';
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

/** Stores the snapshot whole; only a successful save moves the snapshot's age. */
export async function saveSnapshot(context: ShellContext, snapshot: SyncSnapshot): Promise<void> {
  await context.store.saveSyncSnapshot(snapshot);
  context.holders.lastSnapshotSaveAt = context.now();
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
  snapshot: SyncSnapshot,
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

export function namesTerminal(configuration: TerminalConfiguration | undefined): boolean {
  return Boolean(configuration?.terminalId);
}
