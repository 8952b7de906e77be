import type { DeviceHealth, DeviceSet } from './ports';

/** Asks and disconnects the six ports of one set together. */
export class DeviceHub {
  constructor(readonly devices: DeviceSet) {}

  /** The six health records in the fixed order scanner, printer, drawer, scale, display, TEF. */
  health(): Promise<DeviceHealth[]> {
    const { barcodeScanner, thermalPrinter, cashDrawer, scale, customerDisplay, tef } = this.devices;
    return Promise.all([
      barcodeScanner.health(),
      thermalPrinter.health(),
      cashDrawer.health(),
      scale.health(),
      customerDisplay.health(),
      tef.health(),
    ]);
  }

  async disconnect(): Promise<void> {
    const { barcodeScanner, thermalPrinter, cashDrawer, scale, customerDisplay, tef } = this.devices;
    await Promise.all([
      barcodeScanner.disconnect(),
      thermalPrinter.disconnect(),
      cashDrawer.disconnect(),
      scale.disconnect(),
      customerDisplay.disconnect(),
      tef.disconnect(),
    ]);
  }
}
