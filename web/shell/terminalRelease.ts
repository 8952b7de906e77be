// How a terminal binding ends: release back to activation, the recovery
// screen while local operations wait, a change of terminal asked by the
// operator, and the reset of this computer as new.

import type { BusinessUnit } from '../api/records';
import { failureText } from '../api/failureText';
import { readUnsettledPayerAttempt } from '../devices/payerPorts';
import { TERMINAL_CONTEXT_FIELDS, type BootstrapResult, type TerminalConfiguration } from '../native/types';
import { applyChange, EMPTY_SYNC_STATUS, type ShellContext } from './shellState';
import { loadOrganisation, log } from './sharedOperations';
import { hasUnsyncedEvents } from '../native/syncCounters';

export { isTerminalNotFound } from '../api/centralApiError';

export const RECOVERY_ERROR =
  'Este terminal não está mais disponível, mas existem operações locais não sincronizadas. Abra o menu do operador, acesse Recuperação e reset e escolha entre reprocessar as pendências ou resetar este dispositivo como novo.';
export const CHANGE_TERMINAL_REASON =
  'Configuração liberada. Selecione a empresa, a unidade e o terminal que serão usados neste dispositivo.';
export const CHANGE_BLOCKED_ERROR =
  'Sincronize ou resolva todos os eventos pendentes antes de trocar empresa, unidade ou terminal.';
export const RESET_OFFLINE_ERROR = 'Conecte o PDV à internet para autorizar e auditar o reset do dispositivo.';
export const RESET_FAILED_ERROR = 'Não foi possível resetar o terminal';
// The host's own refusals, checked here first so the ERP never records a
// reset that this computer would then refuse.
export const PAYER_UNSETTLED_ERROR = 'Concilie o pagamento Payer pendente antes de redefinir este terminal';
export const SHORT_REASON_ERROR = 'Informe um motivo com pelo menos 3 caracteres';

export function withoutTerminalContext(configuration: TerminalConfiguration): TerminalConfiguration {
  const copy: TerminalConfiguration = { ...configuration };
  for (const field of TERMINAL_CONTEXT_FIELDS) delete copy[field];
  return copy;
}

export function isTerminalStillValid(
  configuration: TerminalConfiguration,
  units: readonly BusinessUnit[],
  deviceId: string,
): boolean {
  if (!configuration.terminalId) return true;
  const unit = units.find((candidate) => candidate.id === configuration.businessUnitId);
  const terminal = unit?.terminals?.find((candidate) => candidate.id === configuration.terminalId);
  if (terminal === undefined || terminal.status !== 'ACTIVE') return false;
  return terminal.deviceId != null && terminal.deviceId === deviceId;
}

/** The phrase the operator types to reset this device; the host checks the same one. */
export function resetConfirmationPhrase(deviceId: string): string {
  return `RESETAR-${deviceId.slice(-6).toLocaleUpperCase('pt-BR')}`;
}

/** The reason and phrase as the recovery screen and the host accept them. */
export function resetInputsAccepted(reason: string, confirmation: string, deviceId: string): boolean {
  return resetInputRefusal(reason, confirmation, deviceId) === undefined;
}

function resetInputRefusal(reason: string, confirmation: string, deviceId: string): string | undefined {
  if ([...reason.trim()].length < 3) return SHORT_REASON_ERROR;
  const expected = resetConfirmationPhrase(deviceId);
  if (confirmation.trim().toLocaleUpperCase('pt-BR') !== expected) return `Confirmação inválida. Digite ${expected}`;
  return undefined;
}

/** Drops the terminal context, or shows recovery while local operations wait. Always ends with true. */
export async function releaseTerminal(context: ShellContext, result: BootstrapResult, reason: string): Promise<boolean> {
  const sync = await context.store.getSyncStatus();
  if (hasUnsyncedEvents(sync)) {
    applyChange(context, { error: RECOVERY_ERROR });
    await log(context, 'ERROR', 'device', 'Troca automática de terminal bloqueada por operações não sincronizadas', sync);
    applyChange(context, { sync, screen: 'RECOVERY' });
    return true;
  }
  const configuration = withoutTerminalContext(result.configuration);
  await context.store.saveTerminalConfiguration(configuration);
  applyChange(context, {
    bootstrapResult: { ...result, configuration, sync },
    sync,
    snapshot: undefined,
    settingsOpen: false,
    error: '',
    notice: reason,
    screen: 'SETUP',
  });
  await log(context, 'WARN', 'device', 'Configuração de terminal removida', {
    previousTerminalId: result.configuration.terminalId,
    reason,
  });
  return true;
}

export async function changeTerminal(context: ShellContext): Promise<void> {
  const held = context.shell.get().bootstrapResult;
  if (held === undefined) return;
  const sync = await context.store.getSyncStatus();
  if (hasUnsyncedEvents(sync)) {
    applyChange(context, { error: CHANGE_BLOCKED_ERROR, sync });
    return;
  }
  await loadOrganisation(context);
  await releaseTerminal(context, context.shell.get().bootstrapResult ?? held, CHANGE_TERMINAL_REASON);
}

function resetDoneText(eventsArchived: number, archiveId: string): string {
  return `Dispositivo resetado com segurança. ${eventsArchived} operação(ões) foram preservadas no arquivo local ${archiveId}. Entre novamente para selecionar o terminal.`;
}

/**
 * The ERP authorises and audits the reset only after this computer's own
 * checks pass; the ERP session ends only once the host has reset. From the
 * host's answer on, the reset is done: a later failure reloads the page
 * rather than keep the old terminal in memory.
 */
export async function resetAsNew(context: ShellContext, reason: string, confirmation: string): Promise<void> {
  const held = context.shell.get().bootstrapResult;
  const client = context.holders.apiClient;
  if (held === undefined || client === undefined) return;
  if (context.shell.get().connectivity !== 'ONLINE') {
    applyChange(context, { error: RESET_OFFLINE_ERROR });
    return;
  }
  applyChange(context, { error: '' });
  const sync = await context.store.getSyncStatus();

  let result;
  try {
    if ((await readUnsettledPayerAttempt()) !== null) throw new Error(PAYER_UNSETTLED_ERROR);
    const refusal = resetInputRefusal(reason, confirmation, held.device.deviceId);
    if (refusal !== undefined) throw new Error(refusal);
    await client.authorizeDeviceReset({
      previousTerminalId: held.configuration.terminalId,
      pending: sync.pending,
      failed: sync.failed,
      deadLetter: sync.deadLetter,
      reason,
    });
    result = await context.store.resetTerminalAsNew(reason, confirmation);
  } catch (failure) {
    const message = failureText(failure, RESET_FAILED_ERROR);
    applyChange(context, { error: message });
    await log(context, 'ERROR', 'device', 'Falha ao resetar terminal como novo', { message });
    return;
  }

  const done = resetDoneText(result.eventsArchived, result.archiveId);
  await client.logout().catch(() => undefined);
  try {
    const fresh = await context.store.loadBootstrap();
    context.holders.apiClient = context.makeClient(fresh.configuration.apiBaseUrl, fresh.device);
    applyChange(context, {
      bootstrapResult: fresh,
      user: undefined,
      snapshot: undefined,
      sync: fresh.sync ?? EMPTY_SYNC_STATUS,
      failures: [],
      settingsOpen: false,
      notice: '',
      error: '',
      screen: 'LOGIN',
    });
  } catch {
    context.alert(done);
    context.reload();
    return;
  }
  context.alert(done);
}
