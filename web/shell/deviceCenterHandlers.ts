// What the shell does for the device centre: open it with fresh diagnostics,
// save the settings, and let a failed outbox event go again.

import { failureText } from '../api/failureText';
import type { TerminalConfiguration } from '../native/types';
import { applyChange, type ShellContext } from './shellState';
import { log, replaceDevices } from './sharedOperations';

export const DIAGNOSTICS_FAILED_ERROR = 'Falha ao carregar diagnósticos';
export const REPROCESS_FORBIDDEN_ERROR = 'Seu perfil não permite reprocessar eventos de sincronização.';
export const REPROCESS_OFFLINE_ERROR = 'O reprocessamento manual precisa ser autorizado pelo servidor.';
export const REPROCESS_PERMISSION = 'sync.reprocess';

export async function openDeviceCenter(context: ShellContext): Promise<void> {
  applyChange(context, { settingsOpen: true });
  try {
    const [logs, failures] = await Promise.all([
      context.store.listLocalLogs(100),
      context.store.listFailedSyncEvents(100),
    ]);
    applyChange(context, { logs, failures });
  } catch (failure) {
    applyChange(context, { error: failureText(failure, DIAGNOSTICS_FAILED_ERROR) });
  }
}

/** Failures go back to the device centre: the save first, so a refused save changes nothing. */
export async function saveSettings(context: ShellContext, configuration: TerminalConfiguration): Promise<void> {
  if (context.shell.get().bootstrapResult === undefined) return;
  await context.store.saveTerminalConfiguration(configuration);
  context.holders.apiClient?.setBaseUrl(configuration.apiBaseUrl);
  await replaceDevices(context, configuration);
  const held = context.shell.get().bootstrapResult;
  // A copy even when the panel hands back the very object it was given: a
  // saved configuration is a new one for everything that restarts on it.
  if (held !== undefined) applyChange(context, { bootstrapResult: { ...held, configuration: { ...configuration } } });
  applyChange(context, { settingsOpen: false, notice: 'Configurações locais atualizadas.' });
  await log(context, 'INFO', 'settings', 'Configurações locais atualizadas');
}

export function canReprocess(context: Pick<ShellContext, 'shell'>): boolean {
  return context.shell.get().snapshot?.permissions?.includes(REPROCESS_PERMISSION) === true;
}

export async function reprocessEvent(context: ShellContext, eventId: string): Promise<void> {
  if (!canReprocess(context)) {
    applyChange(context, { error: REPROCESS_FORBIDDEN_ERROR });
    return;
  }
  const client = context.holders.apiClient;
  if (context.shell.get().connectivity !== 'ONLINE' || client === undefined) {
    applyChange(context, { error: REPROCESS_OFFLINE_ERROR });
    return;
  }
  await client.authorizeSyncReprocess(eventId);
  await context.store.retrySyncEvent(eventId);
  const failures = await context.store.listFailedSyncEvents(100);
  applyChange(context, { failures });
  const sync = await context.store.getSyncStatus();
  applyChange(context, { sync, notice: 'Evento liberado para uma nova tentativa.' });
}
