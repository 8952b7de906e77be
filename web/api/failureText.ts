/**
 * The text a failure carries: an Error's message (a host refusal's is the
 * host's own text, which invokeCommand puts in an Error; a CentralApiError's
 * is the ERP's message), the message member of another object, or the
 * failure itself when it is a text, as a stand-in for a port or a callback
 * may reject with; the fallback when it carries none.
 */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message !== '' ? failure.message : fallback;
  if (typeof failure === 'string') return failure !== '' ? failure : fallback;
  if (failure !== null && typeof failure === 'object' && 'message' in failure) {
    const { message } = failure;
    if (typeof message === 'string' && message !== '') return message;
  }
  return fallback;
}
