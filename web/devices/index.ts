// The one import point of the devices folder.

export * from './ports';
export { DeviceHub } from './deviceHub';
export { INITIAL_DEVICE_CONFIGURATION, createDeviceSet, createSimulatedDeviceSet, type DeviceConfiguration } from './deviceSet';
export { sanitizeScannedCode } from './scannedCode';
export { KeyboardWedgeScanner } from './keyboardWedgeScanner';
export {
  SimulatedBarcodeScanner,
  SimulatedCashDrawer,
  SimulatedCustomerDisplay,
  SimulatedScale,
  SimulatedTef,
  SimulatedThermalPrinter,
  UnconfiguredTef,
} from './simulators';
export { listPrinters } from './printerDiscovery';
export { choosePrinterAutomatically, resolvePrinterQueue } from './printerMatching';
export { printDocumentText } from './printText';
export { DisabledPrinter, SystemPrinter } from './systemPrinter';
export { applyCentralPrinterProfile, samePrinterSettings } from './printerProfile';
export { normalizeLocalEndpoint } from './localEndpoint';
export { tefHttpStatusMessage, tefNetworkErrorMessage } from './tefMessages';
export { LocalRestTef } from './localRestTef';
export {
  PAYER_DEFAULT_ENDPOINT,
  PAYER_DEFAULT_TIMEOUT_SECONDS,
  PayerTef,
  isPayerTef,
} from './payerTef';
export {
  PayerHttpError,
  isNoPreviousOrderBody,
  parsePayerResponse,
  payerPorts,
  readUnsettledPayerAttempt,
  type PayerPorts,
} from './payerPorts';
