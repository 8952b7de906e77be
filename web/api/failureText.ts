/**
 * The text a failure carries: an Error's message (a host refusal's is the
 * host's own text, which invokeCommand puts in an Error; a CentralApiError's
 * is the ERP's message); the fallback when it carries none, or when what
 * failed is no Error at all (a fault of the page's own, whose text would
 * mean nothing to the cashier).
 */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return fallback;
}
