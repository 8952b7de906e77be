// The keyboard-wedge scanner on a page with a form, as the cashier meets it:
// a device set built from a configuration, the page's own key handlers on the
// window and on the form, and a way to replace the set the way the shell does.

import { DeviceHub, createDeviceSet, type DeviceSet } from '../index';

interface ScannerProbe {
  /** Codes received, per set (0 = the first set). */
  codes: string[][];
  /** Keys that reached the page's own window handler (added after the scanner). */
  windowKeys: string[];
  /** Keys that reached the focused field. */
  fieldKeys: string[];
  submits: number;
  replaceSet(): Promise<void>;
}

declare global {
  interface Window {
    scannerProbe: ScannerProbe;
  }
}

const configuration = {
  simulatorMode: false,
  printerMode: 'SIMULATED',
  printerWidth: 80,
  tefMode: 'DISABLED',
  tefTimeoutSeconds: 45,
};

let devices: DeviceSet = createDeviceSet(configuration);
const probe: ScannerProbe = {
  codes: [],
  windowKeys: [],
  fieldKeys: [],
  submits: 0,
  async replaceSet() {
    await new DeviceHub(devices).disconnect();
    devices = createDeviceSet(configuration);
    subscribe();
  },
};

function subscribe(): void {
  const received: string[] = [];
  probe.codes.push(received);
  devices.barcodeScanner.onBarcode((code) => received.push(code));
}

subscribe();
window.addEventListener('keydown', (event) => probe.windowKeys.push(event.key), true);
const form = document.querySelector('form')!;
form.addEventListener('submit', (event) => {
  event.preventDefault();
  probe.submits += 1;
});
form.addEventListener('keydown', (event) => probe.fieldKeys.push(event.key));
window.scannerProbe = probe;
