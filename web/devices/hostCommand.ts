// A device port's host command: the answer passes the command's check before
// the port keeps it ("Resposta inválida do aplicativo" otherwise), and a refusal
// (an Error with the host's text, as invokeCommand gives every refusal)
// passes on, with the port's own text where the host gave none.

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
    if (failure instanceof Error && failure.message === '') throw new Error(fallback, { cause: failure });
    throw failure;
  }
}
