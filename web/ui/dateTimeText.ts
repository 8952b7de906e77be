// Date and time texts as the operator reads them: the platform's pt-BR date
// and time. The ERP's and the page's own times are ISO texts with their zone;
// the host writes its times as UTC without a zone mark ("2026-12-16 11:37:08"),
// and those are read as UTC, so a log entry shows the local time at which it
// happened.

const HOST_TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d+)?$/;

export function parseTimeText(text: string): Date | null {
  const iso = HOST_TIME.test(text) ? `${text.replace(' ', 'T')}Z` : text;
  const time = new Date(iso);
  return Number.isNaN(time.getTime()) ? null : time;
}

/** A time text as pt-BR date and time; an absent text shows as nothing, a text that is no time as it stands. */
export function formatDateTime(text: string | null | undefined): string {
  if (text == null || text === '') return '';
  const time = parseTimeText(text);
  return time == null ? text : time.toLocaleString('pt-BR');
}
