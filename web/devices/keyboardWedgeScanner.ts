// A USB/HID scanner that types its code as keystrokes and ends it with Enter
// or Tab. The handler watches every key-down of the window in the capture
// phase, before any element of the page sees the key. The characters of a scan
// always reach the focused field as typed; only the ending key of an emitted
// code is swallowed.
//
// The gap between two keys is measured between the moments the keys were
// pressed (the events' time stamps), not between the moments the handler ran:
// on a busy till the page may take its keys late, one after another, and a
// scan typed in a few milliseconds must not be taken for a person typing.

import { isObject } from '../native/recordChecks';
import type { BarcodeListener, BarcodeScannerPort, DeviceHealth } from './ports';
import { sanitizeScannedCode } from './scannedCode';

/** Keys further apart than this belong to a person, not to a scanner. */
const SCAN_KEY_GAP_MS = 120;
/** Raw characters (before cleaning) an ending key needs behind it to count as a scan. */
const SCAN_MIN_LENGTH = 4;

interface KeyEventSource {
  addEventListener(type: 'keydown', handler: (event: KeyboardEvent) => void, capture: boolean): void;
  removeEventListener(type: 'keydown', handler: (event: KeyboardEvent) => void, capture: boolean): void;
}

function isPasswordTarget(event: KeyboardEvent): boolean {
  const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
  const target: unknown = path[0] ?? event.target;
  return (
    isObject(target) &&
    typeof target.tagName === 'string' &&
    target.tagName.toUpperCase() === 'INPUT' &&
    typeof target.type === 'string' &&
    target.type.toLowerCase() === 'password'
  );
}

function isSingleCharacter(key: string): boolean {
  let count = 0;
  for (const character of key) {
    void character;
    count += 1;
    if (count > 1) return false;
  }
  return count === 1;
}

export class KeyboardWedgeScanner implements BarcodeScannerPort {
  private readonly listeners = new Set<BarcodeListener>();
  private buffer = '';
  private lastKeyAt = 0;
  private listening = false;

  constructor(
    private readonly source: KeyEventSource = window,
    private readonly pressedAtMs: (event: KeyboardEvent) => number = (event) => event.timeStamp,
  ) {}

  private readonly handleKeyDown = (event: KeyboardEvent): void => {
    const pressedAt = this.pressedAtMs(event);
    // A key stamped before the previous one comes from another source with
    // its own clock: it starts a new sequence as a long pause does.
    const gap = pressedAt - this.lastKeyAt;
    if (gap < 0 || gap > SCAN_KEY_GAP_MS) this.buffer = '';
    this.lastKeyAt = pressedAt;

    // Passwords, PINs and tokens typed fast and ended by Enter must never be
    // taken for a scan: they would be shown and written to the local log.
    if (isPasswordTarget(event)) {
      this.buffer = '';
      return;
    }

    const key = event.key;
    if ((key === 'Enter' || key === 'Tab') && [...this.buffer].length >= SCAN_MIN_LENGTH) {
      const code = sanitizeScannedCode(this.buffer);
      this.buffer = '';
      if (code === '') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      for (const listener of [...this.listeners]) listener(code);
      return;
    }
    if (isSingleCharacter(key) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      this.buffer += key;
    }
  };

  onBarcode(listener: BarcodeListener): () => void {
    const entry: BarcodeListener = (code) => listener(code);
    this.listeners.add(entry);
    if (!this.listening) {
      this.source.addEventListener('keydown', this.handleKeyDown, true);
      this.listening = true;
    }
    return () => {
      this.listeners.delete(entry);
    };
  }

  health(): Promise<DeviceHealth> {
    return Promise.resolve({
      kind: 'BARCODE_SCANNER',
      name: 'Leitor USB/HID genérico',
      status: this.listening ? 'READY' : 'DISCONNECTED',
      message: 'Modo keyboard wedge, sem dependência de fabricante.',
    });
  }

  disconnect(): Promise<void> {
    this.source.removeEventListener('keydown', this.handleKeyDown, true);
    this.listening = false;
    this.buffer = '';
    return Promise.resolve();
  }
}
