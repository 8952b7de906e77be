// Binding this computer to one terminal of the ERP: context, registration,
// first offline snapshot, and the terminal context in the configuration.

import { failureText } from '../api/failureText';
import { REGISTRATION_APP_VERSION } from '../api/records';
import { applyChange, nowIso, type ShellContext } from './shellState';
import type { SnapshotHeader } from '../native/snapshotRecords';
import { adoptPrinterProfile, downloadSnapshot, holdSnapshot, log } from './sharedOperations';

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
  const held = context.shell.get().bootstrapResult;
  if (client === undefined || held === undefined) return;
  applyChange(context, { error: '' });
  const { companies, units } = context.shell.get();
  const company = companies.find((candidate) => candidate.id === companyId);
  const unit = units.find((candidate) => candidate.id === businessUnitId);
  const terminal = unit?.terminals?.find((candidate) => candidate.id === terminalId);
  if (company === undefined || unit === undefined || terminal === undefined) {
    applyChange(context, { error: INVALID_SELECTION_ERROR });
    return;
  }
  // Downloaded and stored, but not in use until the activation is complete.
  let snapshot: SnapshotHeader | undefined;
  try {
    await client.selectContext(company.id, unit.id);
    await client.registerTerminal(terminal.id, REGISTRATION_APP_VERSION);
    applyChange(context, { catalogueLoading: { stage: 'downloading' } });
    const stopWatching = context.catalogue.watchProgress((progress) => applyChange(context, { catalogueLoading: progress }));
    try {
      snapshot = await downloadSnapshot(context, client, terminal.id);
    } finally {
      stopWatching();
      applyChange(context, { catalogueLoading: false });
    }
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
    const current = context.shell.get().bootstrapResult ?? held;
    holdSnapshot(context, snapshot);
    applyChange(context, {
      bootstrapResult: { ...current, configuration },
      notice: activatedNotice(terminal.name, snapshot.productCount),
      screen: 'WORKSPACE',
    });
    await log(context, 'INFO', 'device', 'Terminal vinculado ao dispositivo', {
      terminalId: terminal.id,
      deviceId: held.device.deviceId,
    });
  } catch (failure) {
    if (snapshot !== undefined && context.shell.get().snapshot !== snapshot) context.catalogue.discard(snapshot);
    applyChange(context, { error: failureText(failure, ACTIVATION_FAILED_ERROR) });
  }
}
