// The health check of the ERP, the outbox counters and the six device ports;
// the window's full screen; the download of a newer version.

import { failureText } from '../api/failureText';
import { DeviceHub } from '../devices/deviceHub';
import { applyChange, type ShellContext } from './shellState';

export const HEALTH_INTERVAL_MS = 10_000;
export const DEVICE_HEALTH_FAILED_ERROR = 'Falha ao consultar dispositivos';

/** Never fails; a check asked while one runs does nothing. */
export async function healthCheck(context: ShellContext): Promise<void> {
  if (context.holders.healthInFlight) return;
  context.holders.healthInFlight = true;
  try {
    const client = context.holders.apiClient;
    const erp =
      client === undefined
        ? Promise.resolve()
        : client.health().then((healthy) => applyChange(context, { connectivity: healthy ? 'ONLINE' : 'OFFLINE' }));
    const counters = context.store.getSyncStatus().then((sync) => applyChange(context, { sync }));
    const devices = new DeviceHub(context.shell.get().devices).health().then((deviceHealth) => applyChange(context, { deviceHealth }));
    const outcomes = await Promise.allSettled([erp, counters, devices]);
    const failed = outcomes.find((outcome) => outcome.status === 'rejected');
    if (failed !== undefined) applyChange(context, { error: failureText(failed.reason, DEVICE_HEALTH_FAILED_ERROR) });
  } finally {
    context.holders.healthInFlight = false;
  }
}

export async function toggleFullscreen(context: ShellContext): Promise<void> {
  const target = !context.shell.get().isFullscreen;
  try {
    await context.store.setFullscreen(target);
  } catch {
    return;
  }
  applyChange(context, { isFullscreen: target });
}

export async function downloadUpdate(context: ShellContext): Promise<void> {
  const result = context.shell.get().updateResult;
  const url = result?.downloadUrl;
  if (!url) return;
  try {
    await context.store.setFullscreen(false);
    applyChange(context, { isFullscreen: false });
    await context.store.openDownloadsPage(url);
  } catch (failure) {
    const reason = failureText(failure, 'navegador indisponível');
    applyChange(context, {
      notice: `Abra ${url} no navegador para baixar a versão ${result?.availableVersion ?? ''}. (${reason})`,
    });
  }
}
