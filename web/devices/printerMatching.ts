// Telling physical thermal queues from virtual ones, the automatic choice, and
// matching a configured printer name to an installed queue. Drivers rename
// queues ("MP-4200 TH (Copiar 1)", "EPSON TM-T20X Receipt"), so the match
// falls back from exact names to normal forms and tokens.

import { DEFAULT_PRINTER_MARKER, type PrinterInfo } from './ports';

const VIRTUAL_PRINTER_MARKERS = [
  'fax',
  'microsoft print to pdf',
  'microsoft xps',
  'onenote',
  'pdfcreator',
  'adobe pdf',
] as const;

export function isVirtualPrinter(queueName: string): boolean {
  const lower = queueName.toLocaleLowerCase('pt-BR');
  return VIRTUAL_PRINTER_MARKERS.some((marker) => lower.includes(marker));
}

/** The printerName to configure: the default marker, the first physical online queue, or undefined. */
export function choosePrinterAutomatically(printers: readonly PrinterInfo[]): string | undefined {
  const usable = printers.filter((printer) => !printer.offline && !isVirtualPrinter(printer.name));
  if (usable.some((printer) => printer.isDefault)) return DEFAULT_PRINTER_MARKER;
  return usable[0]?.name;
}

function withoutMarks(name: string): string {
  return name.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

/** Letters a-z and digits only, lower-cased, accents removed. */
export function normalizePrinterName(name: string): string {
  return withoutMarks(name)
    .replace(/[^a-zA-Z0-9]/g, '')
    .toLowerCase();
}

/** Maximal runs of letters and of digits; one-letter runs dropped, one-digit runs kept. */
export function printerNameTokens(name: string): string[] {
  const runs = withoutMarks(name).toLowerCase().match(/[a-z]+|[0-9]+/g) ?? [];
  return runs.filter((run) => !(run.length === 1 && /[a-z]/.test(run)));
}

function firstWhoseFormContains(queues: readonly string[], fragments: readonly string[]): string | undefined {
  return queues.find((queue) => {
    const form = normalizePrinterName(queue);
    return fragments.some((fragment) => form.includes(fragment));
  });
}

/** The installed queue to print on for a configured name, or undefined. First rule that answers wins. */
export function resolvePrinterQueue(
  configuredName: string,
  queueNames: readonly string[],
  defaultQueueName: string | undefined,
): string | undefined {
  if (configuredName === DEFAULT_PRINTER_MARKER) return defaultQueueName;

  const lowerConfigured = configuredName.toLocaleLowerCase('pt-BR');
  const exact = queueNames.find((queue) => queue.toLocaleLowerCase('pt-BR') === lowerConfigured);
  if (exact !== undefined) return exact;

  // An empty normal form (no letter or digit) is contained in every name, and
  // every name is contained in it when the queue's form is empty: neither may
  // decide, or a receipt goes to whichever queue is listed first.
  const configuredForm = normalizePrinterName(configuredName);
  if (configuredForm !== '') {
    const contained = queueNames.find((queue) => {
      const form = normalizePrinterName(queue);
      return form !== '' && (form.includes(configuredForm) || configuredForm.includes(form));
    });
    if (contained !== undefined) return contained;
  }

  const configuredTokens = printerNameTokens(configuredName);
  if (configuredTokens.length >= 2) {
    const byTokens = queueNames.find((queue) => {
      const tokens = printerNameTokens(queue);
      return configuredTokens.every((token) => tokens.includes(token));
    });
    if (byTokens !== undefined) return byTokens;
  }

  if (configuredForm.includes('mp4200')) return firstWhoseFormContains(queueNames, ['mp4200']);
  if (configuredForm.includes('im602')) return firstWhoseFormContains(queueNames, ['im602', 'kpim602', 'pos80']);
  return undefined;
}
