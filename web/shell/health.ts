// The health check of the ERP, the outbox counters and the six device ports;
// the window's full screen; the download of a newer version.

import { failureText } from '../api/failureText';
import { DeviceHub } from '../devices/deviceHub';
import type { ShellContext } from './shellState';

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
        : client.health().then((healthy) => context.apply({ connectivity: healthy ? 'ONLINE' : 'OFFLINE' }));
    const counters = context.store.getSyncStatus().then((sync) => context.apply({ sync }));
    const devices = new DeviceHub(context.state().devices).health().then((deviceHealth) => context.apply({ deviceHealth }));
    const outcomes = await Promise.allSettled([erp, counters, devices]);
    const failed = outcomes.find((outcome) => outcome.status === 'rejected');
    if (failed !== undefined) context.apply({ error: failureText(failed.reason, DEVICE_HEALTH_FAILED_ERROR) });
  } finally {
    context.holders.healthInFlight = false;
  }
}

export async function toggleFullscreen(context: ShellContext): Promise<void> {
  const target = !context.state().isFullscreen;
  try {
    await context.store.setFullscreen(target);
  } catch {
    return;
  }
  context.apply({ isFullscreen: target });
}

export async function downloadUpdate(context: ShellContext): Promise<void> {
  const result = context.state().updateResult;
  const url = result?.downloadUrl;
  if (!url) return;
  try {
    await context.store.setFullscreen(false);
    context.apply({ isFullscreen: false });
    await context.store.openDownloadsPage(url);
  } catch (failure) {
    const reason = failureText(failure, 'navegador indisponível');
    context.apply({
      notice: `Abra ${url} no navegador para baixar a versão ${result?.availableVersion ?? ''}. (${reason})`,
    });
  }
}
