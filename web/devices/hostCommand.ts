// Host commands refuse with a bare text; the device ports fail with Errors,
// so every caller reads one kind of failure. The answer passes the command's
// check before the port keeps it (HOST_INVALID_ANSWER_MESSAGE otherwise).

import { failureText } from '../api/failureText';
import { invokeChecked } from '../native/hostBridge';
import type { Check } from '../native/recordChecks';

export async function invokeDeviceCommand<T>(
  command: string,
  args: Record<string, unknown>,
  check: Check<T>,
  fallback: string,
): Promise<T> {
  try {
    return await invokeChecked(command, args, check);
  } catch (failure) {
    if (failure instanceof Error) throw failure;
    throw new Error(failureText(failure, fallback), { cause: failure });
  }
}
