// An answer's body as text, decoded a piece at a time as it arrives, so that
// the decoding of a long answer is spread over its arrival instead of holding
// the page's main thread in one piece, as Response.text() does when it
// decodes the whole body at its end. (The offline snapshot, the longest
// answer, never comes this way: the catalogue's worker fetches it.) The text
// is the same: UTF-8, a leading BOM dropped, bytes that are not UTF-8
// replaced.

export async function bodyTextOf(response: Response): Promise<string> {
  const reader = response.body?.getReader();
  if (reader === undefined) return response.text();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join('');
}
