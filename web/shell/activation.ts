// Binding this computer to one terminal of the ERP: context, registration,
// first offline snapshot, and the terminal context in the configuration.

import { failureText } from '../api/failureText';
import { REGISTRATION_APP_VERSION } from '../api/records';
import { nowIso, type ShellContext } from './shellState';
import { adoptPrinterProfile, log, saveSnapshot } from './sharedOperations';

export const INVALID_SELECTION_ERROR = 'Seleção organizacional inválida';
export const ACTIVATION_FAILED_ERROR = 'Falha ao registrar terminal';

export function activatedNotice(terminalName: string, productCount: number): string {
  return `${terminalName} ativado. ${productCount.toLocaleString('pt-BR')} produtos foram salvos para operação offline.`;
}

export async function activateTerminal(
  context: ShellContext,
  companyId: string,
  businessUnitId: string,
  terminalId: string,
): Promise<void> {
  const client = context.holders.apiClient;
  const held = context.state().bootstrapResult;
  if (client === undefined || held === undefined) return;
  context.apply({ error: '' });
  const { companies, units } = context.state();
  const company = companies.find((candidate) => candidate.id === companyId);
  const unit = units.find((candidate) => candidate.id === businessUnitId);
  const terminal = unit?.terminals?.find((candidate) => candidate.id === terminalId);
  if (company === undefined || unit === undefined || terminal === undefined) {
    context.apply({ error: INVALID_SELECTION_ERROR });
    return;
  }
  try {
    await client.selectContext(company.id, unit.id);
    await client.registerTerminal(terminal.id, REGISTRATION_APP_VERSION);
    const snapshot = await client.syncBootstrap(terminal.id);
    await saveSnapshot(context, snapshot);
    const withContext = {
      ...held.configuration,
      companyId: company.id,
      companyName: company.name,
      businessUnitId: unit.id,
      businessUnitName: unit.name,
      terminalId: terminal.id,
      terminalName: terminal.name,
      configuredAt: nowIso(context),
    };
    const configuration = await adoptPrinterProfile(context, withContext, snapshot);
    await context.store.saveTerminalConfiguration(configuration);
    const current = context.state().bootstrapResult ?? held;
    context.apply({
      bootstrapResult: { ...current, configuration },
      snapshot,
      notice: activatedNotice(terminal.name, Array.isArray(snapshot.products) ? snapshot.products.length : 0),
      screen: 'WORKSPACE',
    });
    await log(context, 'INFO', 'device', 'Terminal vinculado ao dispositivo', {
      terminalId: terminal.id,
      deviceId: held.device.deviceId,
    });
  } catch (failure) {
    context.apply({ error: failureText(failure, ACTIVATION_FAILED_ERROR) });
  }
}
