// The tests' own fetcher for the client's snapshot call (syncBootstrap): the
// product's fetcher is the offline catalogue's worker, which keeps a body
// read; this one keeps it as its text, so a test can see what came.

/** A 2xx body kept as its text (null when empty); any other answer handed back with its text, for the pipeline. */
export async function keepingText(url: string, init: RequestInit): Promise<{ status: number; body: string | null } | { status: number; text: string }> {
  const response = await fetch(url, init);
  const text = await response.text();
  if (response.status >= 200 && response.status <= 299) return { status: response.status, body: text === '' ? null : text };
  return { status: response.status, text };
}
