// Long texts between the page and the host, by the private scheme. A script
// message carries a string by converting it whole on the window's main
// thread, so a text of 64 KiB of UTF-8 or more crosses as ordinary
// requests of the page's own origin instead, named by a one-use token: an
// answer the host parked is fetched (GET ANSWER_PATH + token); an argument is
// uploaded as UTF-8 in pieces (POST UPLOAD_PATH with the first piece, answered
// with the token, then POST UPLOAD_PATH/{token} with each further one), one
// request each, so the page's other calls are not held behind one large body.
//
// No window here: the bridge script and the offline catalogue's worker both
// use these, each from its own thread.

/** Texts of at least this many UTF-8 bytes (the host's measure too) cross by the scheme; shorter ones ride in the script message. */
export const LONG_TEXT = 65536;

/**
 * Whether a text's UTF-8 runs to LONG_TEXT bytes or more, counted only where
 * its length leaves it open: a UTF-16 unit is one to three bytes (a
 * surrogate pair four).
 */
export function isLongText(text: string): boolean {
  if (text.length >= LONG_TEXT) return true;
  if (text.length * 3 < LONG_TEXT) return false;
  let bytes = 0;
  for (let index = 0; index < text.length && bytes < LONG_TEXT; index += 1) {
    const unit = text.charCodeAt(index);
    bytes += unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xd800 && unit <= 0xdfff) ? 2 : 3;
  }
  return bytes >= LONG_TEXT;
}
export const UPLOAD_PATH = '/__bridge/upload';
export const ANSWER_PATH = '/__bridge/answer/';
/**
 * Every upload names its body as bytes by this header: the host reads no
 * other body, since one holding a Blob cannot be read in its process.
 */
export const UPLOAD_MARK_HEADER = 'X-Bridge-Piece';
export const UPLOAD_MARK_VALUE = 'bytes';
/** Bytes per upload request. */
const UPLOAD_PIECE = 1 << 21;
/** UTF-16 units encoded per turn. */
const ENCODE_SLICE = 1 << 21;

/** What the caller reads when a long text does not arrive (refused, dropped, or the request failed). */
export const LONG_TEXT_LOST_MESSAGE = 'the host lost a long text of the bridge';

/** A turn of the event loop without a timer's clamp (timers nested deeper than five wait at least 4 ms). */
export function nextTurn(): Promise<void> {
  return new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * The UTF-8 of a well-formed text, encoded a slice at a time into one buffer
 * (at most three bytes per UTF-16 unit), a turn apart so the thread keeps
 * answering; a slice never ends between the two halves of a surrogate pair.
 */
async function encodeInSlices(text: string): Promise<Uint8Array<ArrayBuffer>> {
  const encoder = new TextEncoder();
  const bytes = new Uint8Array(text.length * 3);
  let written = 0;
  for (let at = 0; at < text.length; ) {
    let end = Math.min(at + ENCODE_SLICE, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    written += encoder.encodeInto(text.slice(at, end), bytes.subarray(written)).written;
    at = end;
    if (at < text.length) await nextTurn();
  }
  return bytes.subarray(0, written);
}

/** A request of the scheme; a refusal and a request that failed on its way end alike, with LONG_TEXT_LOST_MESSAGE. */
async function schemeRequest(address: string, init: RequestInit): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(address, { ...init, cache: 'no-store' });
  } catch {
    throw new Error(LONG_TEXT_LOST_MESSAGE);
  }
  if (!response.ok) throw new Error(LONG_TEXT_LOST_MESSAGE);
  return response;
}

/** Uploads UTF-8 bytes in pieces and answers the token the host parked them under. */
export async function uploadBytes(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  let token: string | undefined;
  for (let at = 0; at < bytes.length || token === undefined; at += UPLOAD_PIECE) {
    const body = bytes.subarray(at, at + UPLOAD_PIECE);
    const address = token === undefined ? UPLOAD_PATH : `${UPLOAD_PATH}/${token}`;
    const response = await schemeRequest(address, { method: 'POST', body, headers: { [UPLOAD_MARK_HEADER]: UPLOAD_MARK_VALUE } });
    try {
      token = await response.text();
    } catch {
      throw new Error(LONG_TEXT_LOST_MESSAGE);
    }
  }
  return token;
}

/** Uploads a well-formed text (encoded a slice at a time) and answers its token. */
export async function uploadText(text: string): Promise<string> {
  return uploadBytes(await encodeInSlices(text));
}

/** The host's long answer under the token, as a response whose body streams the text's UTF-8. */
export function fetchLongAnswer(token: string): Promise<Response> {
  return schemeRequest(ANSWER_PATH + encodeURIComponent(token), { method: 'GET' });
}

/** The host's long answer under the token, decoded a piece at a time as it arrives (bad UTF-8 fails). */
export async function readLongAnswer(token: string): Promise<string> {
  const response = await fetchLongAnswer(token);
  const reader = response.body?.getReader();
  const decoder = new TextDecoder('utf-8', { fatal: true });
  if (reader === undefined) return decoder.decode(await response.arrayBuffer());
  const parts: string[] = [];
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(decoder.decode(value, { stream: true }));
    }
    parts.push(decoder.decode());
  } catch {
    throw new Error(LONG_TEXT_LOST_MESSAGE);
  }
  return parts.join('');
}
