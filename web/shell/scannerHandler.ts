// What the shell does with a code the barcode scanner read, wherever the
// cashier is: the counter takes it from the shell's state as a new event.

import { applyChange, type ShellContext } from './shellState';
import { log } from './sharedOperations';

/** One code read by the scanner: a new event even for the same code, a notice, a log entry not waited for. */
export function receiveBarcode(context: ShellContext, code: string): void {
  const previous = context.shell.get().barcodeEvent;
  applyChange(context, { barcodeEvent: { code, sequence: previous.sequence + 1 }, notice: `Código ${code} recebido pelo leitor.` });
  void log(context, 'INFO', 'hardware.barcode', 'Código de barras recebido', { barcode: code }).catch(() => undefined);
}
