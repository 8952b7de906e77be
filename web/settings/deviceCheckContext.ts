// The real devices behind the device centre's tests: the host's printer
// queues (the page's one shared cache), system printers and the TEF port of
// a device set built from the edited configuration.

import { SystemPrinter, choosePrinterAutomatically, createDeviceSet, listPrinters } from '../devices';
import type { DeviceCheckContext } from './deviceChecks';

export const defaultDeviceCheckContext: DeviceCheckContext = {
  listPrinters: (force) => listPrinters(force),
  choosePrinterAutomatically,
  makeSystemPrinter: (printerName, width) => new SystemPrinter(printerName, width),
  createDeviceSet: (configuration) => createDeviceSet(configuration),
  now: () => new Date(),
};
