// The text form of a PrintDocument, drawn by the host in a monospaced font on
// one page of the paper width.

import type { PrintDocument } from './ports';

function ruleFor(widthMm: number): string {
  return '-'.repeat(widthMm === 58 ? 32 : 48);
}

/** Lines joined by a single line feed; the content ends with the last rule and two line feeds. */
export function printDocumentText(document: PrintDocument, widthMm: number): string {
  const rule = ruleFor(widthMm);
  const entries: string[] = [document.title ?? '', rule];
  for (const line of document.lines ?? []) entries.push(line?.text ?? '');
  if (document.qrCode != null) entries.push(rule, 'CONSULTE PELA CHAVE/QR CODE:', document.qrCode);
  entries.push(rule, '', '');
  return entries.join('\n');
}
