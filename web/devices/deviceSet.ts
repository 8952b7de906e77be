// Which implementation stands behind each port, chosen by the terminal's
// configuration. A set is built whole and replaced whole; whoever replaces it
// first disconnects the old one through its DeviceHub.

import type { TerminalConfiguration } from '../native/types';
import { KeyboardWedgeScanner } from './keyboardWedgeScanner';
import { LocalRestTef, TEF_DEFAULT_TIMEOUT_SECONDS } from './localRestTef';
import { PAYER_DEFAULT_ENDPOINT, PAYER_DEFAULT_TIMEOUT_SECONDS, PayerTef } from './payerTef';
import type { DeviceSet } from './ports';
import {
  SimulatedBarcodeScanner,
  SimulatedCashDrawer,
  SimulatedCustomerDisplay,
  SimulatedScale,
  SimulatedTef,
  SimulatedThermalPrinter,
  UnconfiguredTef,
} from './simulators';
import { DisabledPrinter, SystemPrinter } from './systemPrinter';

/** The configuration of the first set, before the stored one is known: all simulators, no TEF. */
export const INITIAL_DEVICE_CONFIGURATION: Readonly<
  Pick<TerminalConfiguration, 'simulatorMode' | 'printerMode' | 'printerWidth' | 'tefMode' | 'tefTimeoutSeconds'>
> = Object.freeze({
  simulatorMode: true,
  printerMode: 'SIMULATED',
  printerWidth: 80,
  tefMode: 'DISABLED',
  tefTimeoutSeconds: 45,
});

/** The device fields createDeviceSet reads; a whole TerminalConfiguration serves. */
export type DeviceConfiguration = Pick<
  TerminalConfiguration,
  'simulatorMode' | 'printerMode' | 'printerWidth' | 'tefMode' | 'tefTimeoutSeconds'
> &
  Partial<
    Pick<
      TerminalConfiguration,
      'printerName' | 'tefEndpoint' | 'tefMerchantId' | 'tefToken' | 'companyId' | 'businessUnitId' | 'terminalId'
    >
  >;

export function createSimulatedDeviceSet(): DeviceSet {
  return {
    barcodeScanner: new SimulatedBarcodeScanner(),
    thermalPrinter: new SimulatedThermalPrinter(),
    cashDrawer: new SimulatedCashDrawer(),
    scale: new SimulatedScale(),
    customerDisplay: new SimulatedCustomerDisplay(),
    tef: new UnconfiguredTef(),
  };
}

function payerScope(configuration: DeviceConfiguration): string {
  const parts = [configuration.companyId, configuration.businessUnitId, configuration.terminalId];
  return parts.every((part) => part == null || part === '') ? '' : parts.map((part) => part ?? '').join(':');
}

export function createDeviceSet(configuration: DeviceConfiguration): DeviceSet {
  const devices = createSimulatedDeviceSet();

  if (configuration.printerMode === 'SYSTEM') {
    devices.thermalPrinter = new SystemPrinter(configuration.printerName ?? '', configuration.printerWidth ?? 80);
  } else if (configuration.printerMode === 'DISABLED') {
    devices.thermalPrinter = new DisabledPrinter();
  }

  if (configuration.tefMode === 'LOCAL_REST') {
    devices.tef = new LocalRestTef({
      endpoint: configuration.tefEndpoint,
      merchantId: configuration.tefMerchantId,
      token: configuration.tefToken,
      timeoutSeconds: configuration.tefTimeoutSeconds ?? TEF_DEFAULT_TIMEOUT_SECONDS,
    });
  } else if (configuration.tefMode === 'PAYER') {
    devices.tef = new PayerTef({
      endpoint: configuration.tefEndpoint == null || configuration.tefEndpoint === '' ? PAYER_DEFAULT_ENDPOINT : configuration.tefEndpoint,
      scope: payerScope(configuration),
      timeoutSeconds:
        configuration.tefTimeoutSeconds == null || configuration.tefTimeoutSeconds === 0
          ? PAYER_DEFAULT_TIMEOUT_SECONDS
          : configuration.tefTimeoutSeconds,
    });
  } else if (configuration.tefMode === 'SIMULATED') {
    devices.tef = new SimulatedTef();
  }

  if (!configuration.simulatorMode) devices.barcodeScanner = new KeyboardWedgeScanner();
  return devices;
}
