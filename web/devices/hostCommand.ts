// A device port's host command: the answer passes the command's check before
// the port keeps it ("Resposta inválida do aplicativo" otherwise), and a refusal
// (an Error with the host's text, as invokeCommand gives every refusal)
// passes on as it is; where the host gave no text, failureText's rule puts
// the port's own words in its place.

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
    const words = failureText(failure, fallback);
    throw failure instanceof Error && failure.message === words ? failure : new Error(words, { cause: failure });
  }
}
