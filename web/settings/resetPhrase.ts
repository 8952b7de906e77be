// The phrase an operator types to reset this device as new, and when the
// panel lets the reset go. The host checks the same phrase again.

const UPPER = 'pt-BR';

export function resetPhrase(deviceId: string): string {
  return `RESETAR-${deviceId.slice(-6).toLocaleUpperCase(UPPER)}`;
}

export interface ResetFields {
  reason: string;
  confirmation: string;
  resetting: boolean;
}

export function canConfirmReset(fields: ResetFields, phrase: string): boolean {
  if (fields.resetting) return false;
  if ([...fields.reason.trim()].length < 3) return false;
  return fields.confirmation.trim().toLocaleUpperCase(UPPER) === phrase;
}
