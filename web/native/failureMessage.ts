// What a failure says, whatever was thrown: an Error's message, anything else
// as its text. For where a failure is passed on or written down as it came
// (the bridge's refusals, the logs, the fatal error screen's reference); the
// words the cashier reads of a failure are api/failureText.ts's.

export function failureMessage(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
