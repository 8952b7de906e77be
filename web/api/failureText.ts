/**
 * The text a failure carries: an error's message, or the bare text with which
 * the host refused; the fallback when it carries neither.
 */
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === 'string') return failure !== '' ? failure : fallback;
  if (failure instanceof Error) return failure.message !== '' ? failure.message : fallback;
  if (failure !== null && typeof failure === 'object' && 'message' in failure) {
    const { message } = failure;
    if (typeof message === 'string' && message !== '') return message;
  }
  return fallback;
}
