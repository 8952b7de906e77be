// Host commands refuse with a bare text; the device ports fail with Errors,
// so every caller reads one kind of failure.

import { failureText } from '../api/failureText';
import { invokeCommand } from '../native/hostBridge';

export async function invokeDeviceCommand<T>(
  command: string,
  args: Record<string, unknown>,
  fallback: string,
): Promise<T> {
  try {
    return await invokeCommand<T>(command, args);
  } catch (failure) {
    if (failure instanceof Error) throw failure;
    throw new Error(failureText(failure, fallback), { cause: failure });
  }
}
