// The device centre's flows: the printer assistant, the test page, the TEF
// test and the shell's actions. Each is a plain async function over the
// panel's context: it marks what is under way before its first wait (applied
// at once, so the button reads "Testando…"), reads the store again after the
// wait, and hands back what it found as one change, which `perform` applies.

import { failureText } from '../api/failureText';
import { withAutomaticPrinter } from './editedConfiguration';
import { applyChange, type DeviceCenterContext } from './deviceCenterContext';
import type { DeviceCenterChange } from './deviceCenterState';
import {
  CHECKING_TEF,
  CONSULTING_QUEUES,
  SENDING_TEST_PAGE,
  configurePrinterAutomatically,
  printTestPage,
  refreshPrinters,
  testTefCommunication,
} from './deviceChecks';
import { failure, info } from './notice';

export const CHANGE_TERMINAL_QUESTION = 'Deseja selecionar novamente a empresa, a unidade e o terminal deste dispositivo?';

type PrinterContext = Pick<DeviceCenterContext, 'center' | 'devices'>;

/** "Atualizar filas": the host's queues read again; a list that cannot be read leaves the shown one. */
export async function loadPrinters(context: PrinterContext): Promise<DeviceCenterChange> {
  applyChange(context, { loadingPrinters: true });
  const outcome = await refreshPrinters(context.devices);
  return { ...(outcome.printers ? { printers: outcome.printers } : {}), printerNotice: outcome.notice, loadingPrinters: false };
}

/** The queues asked for once per opening, however often the opening runs. */
export async function loadPrintersOnOpening(context: PrinterContext & Pick<DeviceCenterContext, 'holders'>): Promise<DeviceCenterChange> {
  if (context.holders.openingLoadStarted) return {};
  context.holders.openingLoadStarted = true;
  return loadPrinters(context);
}

/**
 * "Detectar e configurar": the chosen queue goes into the edited copy as it
 * stands when the queues have answered, so a field typed meanwhile stays.
 */
export async function configureAutomatically(context: PrinterContext): Promise<DeviceCenterChange> {
  applyChange(context, { loadingPrinters: true, printerNotice: info(CONSULTING_QUEUES) });
  const outcome = await configurePrinterAutomatically(context.devices);
  const { choice } = outcome;
  return {
    ...(outcome.printers ? { printers: outcome.printers } : {}),
    ...(choice != null ? { edited: withAutomaticPrinter(context.center.get().edited, choice) } : {}),
    printerNotice: outcome.notice,
    loadingPrinters: false,
  };
}

/** "Imprimir página de teste" on the edited copy as it stood when pressed. */
export async function runTestPage(context: PrinterContext): Promise<DeviceCenterChange> {
  const configuration = context.center.get().edited;
  if (configuration.printerMode === 'SYSTEM') {
    applyChange(context, { testingPrinter: true, printerNotice: info(SENDING_TEST_PAGE) });
  }
  return { printerNotice: await printTestPage(context.devices, configuration), testingPrinter: false };
}

/** "Testar comunicação TEF": the health of the edited copy's TEF only, no payment order. */
export async function runTefTest(context: PrinterContext): Promise<DeviceCenterChange> {
  const configuration = context.center.get().edited;
  applyChange(context, { testingTef: true, tefNotice: info(CHECKING_TEF) });
  return { tefNotice: await testTefCommunication(context.devices, configuration), testingTef: false };
}

/** Runs a shell handler and gives its failure text, or null when it completed. */
async function settle(handler: () => unknown, fallback: string): Promise<string | null> {
  try {
    await handler();
    return null;
  } catch (error) {
    return failureText(error, fallback);
  }
}

type ShellContext = Pick<DeviceCenterContext, 'center' | 'shell'>;

/** "Salvar configurações": the edited copy as it stood when pressed goes to the shell. */
export async function saveConfiguration(context: ShellContext): Promise<DeviceCenterChange> {
  const configuration = context.center.get().edited;
  applyChange(context, { actionNotice: null });
  const text = await settle(() => context.shell.onSave(configuration), 'Falha ao salvar as configurações');
  return text == null ? {} : { actionNotice: failure(text) };
}

/** "Trocar empresa, unidade ou terminal", once the operator has said yes. */
export async function changeTerminal(context: ShellContext & Pick<DeviceCenterContext, 'confirm'>): Promise<DeviceCenterChange> {
  if (!context.confirm(CHANGE_TERMINAL_QUESTION)) return {};
  applyChange(context, { actionNotice: null });
  const text = await settle(() => context.shell.onChangeTerminal(), 'Falha ao liberar o terminal');
  return text == null ? {} : { actionNotice: failure(text) };
}

/** "Encerrar sessão local". */
export async function logout(context: ShellContext): Promise<DeviceCenterChange> {
  applyChange(context, { actionNotice: null });
  const text = await settle(() => context.shell.onLogout(), 'Falha ao encerrar a sessão');
  return text == null ? {} : { actionNotice: failure(text) };
}

/** "Reprocessar" on one failed event. */
export async function retryEvent(context: ShellContext, eventId: string): Promise<DeviceCenterChange> {
  applyChange(context, { retryNotice: null });
  const text = await settle(() => context.shell.onRetry(eventId), 'Falha ao reprocessar o evento');
  return text == null ? {} : { retryNotice: failure(text) };
}

/** "Confirmar reset seguro" with the reason and the phrase as typed; a refusal keeps both. */
export async function confirmReset(context: ShellContext): Promise<DeviceCenterChange> {
  const { resetReason, resetConfirmation } = context.center.get();
  applyChange(context, { resetting: true, resetNotice: null });
  const text = await settle(() => context.shell.onResetAsNew(resetReason, resetConfirmation), 'Não foi possível resetar o terminal');
  return { resetting: false, resetNotice: text == null ? null : failure(text) };
}
