// The one import point of the devices folder.

export * from './ports';
export { DeviceHub } from './deviceHub';
export { INITIAL_DEVICE_CONFIGURATION, createDeviceSet, createSimulatedDeviceSet, type DeviceConfiguration } from './deviceSet';
export { sanitizeScannedCode, sameScannedCode } from './scannedCode';
export { KeyboardWedgeScanner, SCAN_KEY_GAP_MS, SCAN_MIN_LENGTH } from './keyboardWedgeScanner';
export {
  SimulatedBarcodeScanner,
  SimulatedCashDrawer,
  SimulatedCustomerDisplay,
  SimulatedDevice,
  SimulatedScale,
  SimulatedTef,
  SimulatedThermalPrinter,
  UnconfiguredTef,
} from './simulators';
export {
  PRINTER_LIST_TTL_MS,
  listPrinters,
  memoizeWithTtl,
  printerDiscovery,
} from './printerDiscovery';
export {
  VIRTUAL_PRINTER_MARKERS,
  choosePrinterAutomatically,
  isVirtualPrinter,
  normalizePrinterName,
  printerNameTokens,
  resolvePrinterQueue,
} from './printerMatching';
export { printDocumentText } from './printText';
export { DisabledPrinter, SystemPrinter } from './systemPrinter';
export { applyCentralPrinterProfile, samePrinterSettings } from './printerProfile';
export { normalizeLocalEndpoint } from './localEndpoint';
export { tefHttpStatusMessage, tefNetworkErrorMessage } from './tefMessages';
export { LocalRestTef, type LocalRestTefOptions } from './localRestTef';
export {
  PAYER_DEFAULT_ENDPOINT,
  PAYER_DEFAULT_TIMEOUT_SECONDS,
  PayerTef,
  isPayerOperationInFlight,
  isPayerTef,
  payerCents,
  type PayerTefOptions,
} from './payerTef';
export {
  PayerHttpError,
  isNoPreviousOrderBody,
  parsePayerResponse,
  payerPorts,
  readUnsettledPayerAttempt,
  type PayerPorts,
} from './payerPorts';
