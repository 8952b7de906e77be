// The page's one list of installed printer queues. The device centre's refresh
// and every SystemPrinter read the same cache, and concurrent callers share one
// host call.

import { isNativeShell } from '../native/hostBridge';
import { isPrinterList } from './hostAnswers';
import { invokeDeviceCommand } from './hostCommand';
import type { PrinterInfo } from './ports';

const PRINTER_LIST_TTL_MS = 30_000;

/**
 * One loading promise shared by all callers; the loaded value is reused until
 * it is older than ttlMs. A failed load keeps the value held before it.
 */
export function memoizeWithTtl<T>(
  loader: () => Promise<T>,
  ttlMs: number,
  nowMs: () => number = Date.now,
): (force?: boolean) => Promise<T> {
  let inFlight: Promise<T> | undefined;
  let held: { value: T; expiresAt: number } | undefined;
  return (force = false) => {
    if (inFlight !== undefined) return inFlight;
    if (!force && held !== undefined && held.expiresAt > nowMs()) return Promise.resolve(held.value);
    // Started a microtask later, so even a loader that throws at once clears
    // the in-flight mark only after it was set.
    const load = Promise.resolve()
      .then(loader)
      .then((value) => {
        held = { value, expiresAt: nowMs() + ttlMs };
        return value;
      })
      .finally(() => {
        inFlight = undefined;
      });
    inFlight = load;
    return load;
  };
}

const cachedHostPrinters = memoizeWithTtl(
  () => invokeDeviceCommand('list_system_printer_details', {}, isPrinterList, 'Não foi possível consultar as impressoras.'),
  PRINTER_LIST_TTL_MS,
);

/** Inside the host the cached queue list; outside it, always empty. */
export function listPrinters(force = false): Promise<PrinterInfo[]> {
  if (!isNativeShell()) return Promise.resolve([]);
  return cachedHostPrinters(force);
}
