// Date and time texts as the operator reads them (pt-BR). The host writes its
// own times as UTC without a zone mark ("2026-12-16 11:37:08"); they are read
// as UTC, so an entry shows the local time at which it happened.

const HOST_TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d+)?$/;

export function parseTimeText(text: string): Date | null {
  const iso = HOST_TIME.test(text) ? `${text.replace(' ', 'T')}Z` : text;
  const time = new Date(iso);
  return Number.isNaN(time.getTime()) ? null : time;
}

/** A time text as pt-BR date and time; a text that is no time is shown as it stands. */
export function formatDateTime(text: string): string {
  const time = parseTimeText(text);
  return time == null ? text : time.toLocaleString('pt-BR');
}
