import { describe, expect, it } from 'vitest';
import type { TerminalConfiguration } from '../native/types';
import { DeviceHub } from './deviceHub';
import { INITIAL_DEVICE_CONFIGURATION, createDeviceSet, createSimulatedDeviceSet } from './deviceSet';
import { KeyboardWedgeScanner } from './keyboardWedgeScanner';
import { LocalRestTef } from './localRestTef';
import { PayerTef } from './payerTef';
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

const base: TerminalConfiguration = {
  apiBaseUrl: 'http://127.0.0.1:3001/api',
  companyId: 'company-1',
  businessUnitId: 'unit-1',
  terminalId: 'terminal-1',
  touchMode: false,
  autoFullscreen: false,
  simulatorMode: true,
  updateChannel: 'stable',
  printerMode: 'SIMULATED',
  printerWidth: 80,
  autoPrintNonFiscal: true,
  autoPrintFiscal: true,
  printCopies: 1,
  openDrawerOnCash: false,
  tefMode: 'DISABLED',
  tefTimeoutSeconds: 45,
};

describe('createDeviceSet', () => {
  it('builds all simulators with an unconfigured TEF from the initial configuration', () => {
    const devices = createDeviceSet(INITIAL_DEVICE_CONFIGURATION);
    expect(devices.barcodeScanner).toBeInstanceOf(SimulatedBarcodeScanner);
    expect(devices.thermalPrinter).toBeInstanceOf(SimulatedThermalPrinter);
    expect(devices.cashDrawer).toBeInstanceOf(SimulatedCashDrawer);
    expect(devices.scale).toBeInstanceOf(SimulatedScale);
    expect(devices.customerDisplay).toBeInstanceOf(SimulatedCustomerDisplay);
    expect(devices.tef).toBeInstanceOf(UnconfiguredTef);
  });

  it.each([
    ['SYSTEM', SystemPrinter],
    ['DISABLED', DisabledPrinter],
    ['SIMULATED', SimulatedThermalPrinter],
    ['SOMETHING_ELSE', SimulatedThermalPrinter],
  ])('printerMode %s gives %o', (printerMode, kind) => {
    expect(createDeviceSet({ ...base, printerMode }).thermalPrinter).toBeInstanceOf(kind);
  });

  it('passes the printer name and width to the system printer', () => {
    const printer = createDeviceSet({ ...base, printerMode: 'SYSTEM', printerName: 'Recibo', printerWidth: 58 }).thermalPrinter;
    expect(printer).toMatchObject({ printerName: 'Recibo', width: 58 });
  });

  it.each([
    ['LOCAL_REST', LocalRestTef],
    ['PAYER', PayerTef],
    ['SIMULATED', SimulatedTef],
    ['DISABLED', UnconfiguredTef],
  ])('tefMode %s gives %o', (tefMode, kind) => {
    expect(createDeviceSet({ ...base, tefMode }).tef).toBeInstanceOf(kind);
  });

  it('PAYER without an address and with a 0 limit gives the checkout default address and 180 s', () => {
    const tef = createDeviceSet({ ...base, tefMode: 'PAYER', tefEndpoint: '', tefTimeoutSeconds: 0 }).tef;
    expect(tef).toMatchObject({
      endpoint: 'http://127.0.0.1:6060',
      scope: 'company-1:unit-1:terminal-1',
      timeoutSeconds: 180,
    });
  });

  it('LOCAL_REST keeps its settings', () => {
    const tef = createDeviceSet({
      ...base,
      tefMode: 'LOCAL_REST',
      tefEndpoint: 'http://127.0.0.1:9090',
      tefMerchantId: 'M-1',
      tefTimeoutSeconds: 0,
    }).tef;
    expect(tef).toMatchObject({ endpoint: 'http://127.0.0.1:9090', merchantId: 'M-1', timeoutSeconds: 0 });
  });

  it('simulatorMode false gives the keyboard-wedge scanner beside the simulated printer', () => {
    const devices = createDeviceSet({ ...base, simulatorMode: false, printerMode: 'SIMULATED' });
    expect(devices.barcodeScanner).toBeInstanceOf(KeyboardWedgeScanner);
    expect(devices.thermalPrinter).toBeInstanceOf(SimulatedThermalPrinter);
  });

  it('builds a new set each time, so simulator state is lost with its set', async () => {
    const first = createSimulatedDeviceSet();
    await first.cashDrawer.open();
    const second = createSimulatedDeviceSet();
    expect((first.cashDrawer as SimulatedCashDrawer).openCount).toBe(1);
    expect((second.cashDrawer as SimulatedCashDrawer).openCount).toBe(0);
  });
});

describe('DeviceHub', () => {
  it('answers the six records in the fixed order, the TEF that does not answer as DISCONNECTED', async () => {
    // Port 9 on loopback: nothing listens there.
    const devices = createDeviceSet({ ...base, tefMode: 'LOCAL_REST', tefEndpoint: 'http://127.0.0.1:9' });
    const health = await new DeviceHub(devices).health();
    expect(health.map((record) => [record.kind, record.status])).toEqual([
      ['BARCODE_SCANNER', 'SIMULATED'],
      ['THERMAL_PRINTER', 'SIMULATED'],
      ['CASH_DRAWER', 'SIMULATED'],
      ['SCALE', 'SIMULATED'],
      ['CUSTOMER_DISPLAY', 'SIMULATED'],
      ['TEF', 'DISCONNECTED'],
    ]);
    expect(health.map((record) => record.name)).toEqual([
      'Leitor simulado',
      'Impressora térmica simulada',
      'Gaveta simulada',
      'Balança simulada',
      'Display simulado',
      'TEF local',
    ]);
  });

  it('fails when one port\'s query fails, and disconnects all six together', async () => {
    const devices = createSimulatedDeviceSet();
    const disconnected: string[] = [];
    for (const [name, port] of Object.entries(devices)) {
      port.disconnect = async () => {
        disconnected.push(name);
      };
    }
    devices.scale.health = () => Promise.reject(new Error('Balança sem resposta'));
    await expect(new DeviceHub(devices).health()).rejects.toThrow('Balança sem resposta');
    await new DeviceHub(devices).disconnect();
    expect(disconnected.sort()).toEqual(['barcodeScanner', 'cashDrawer', 'customerDisplay', 'scale', 'tef', 'thermalPrinter']);
  });

  it('disconnects every port, so a keyboard-wedge scanner stops listening', async () => {
    const devices = createDeviceSet({ ...base, simulatorMode: false });
    devices.barcodeScanner.onBarcode(() => {});
    expect((await devices.barcodeScanner.health()).status).toBe('READY');
    await new DeviceHub(devices).disconnect();
    expect((await devices.barcodeScanner.health()).status).toBe('DISCONNECTED');
  });
});

describe('simulators', () => {
  it('the simulated scanner hands trimmed, not cleaned, codes to every listener until removed', () => {
    const scanner = new SimulatedBarcodeScanner();
    const first: string[] = [];
    const second: string[] = [];
    const removeFirst = scanner.onBarcode((code) => first.push(code));
    scanner.onBarcode((code) => second.push(code));
    scanner.scan('  78\u200b91  ');
    scanner.scan('   ');
    removeFirst();
    scanner.scan('42');
    expect(first).toEqual(['78\u200b91']);
    expect(second).toEqual(['78\u200b91', '42']);
  });

  it('the printer, drawer, scale and display keep what they were given', async () => {
    const devices = createSimulatedDeviceSet();
    const document = { title: 'Teste', lines: [] };
    await devices.thermalPrinter.print(document);
    await devices.cashDrawer.open();
    await devices.cashDrawer.open();
    await devices.customerDisplay.show('Total R$ 10,00');
    expect((devices.thermalPrinter as SimulatedThermalPrinter).lastDocument).toBe(document);
    expect((devices.cashDrawer as SimulatedCashDrawer).openCount).toBe(2);
    expect((devices.customerDisplay as SimulatedCustomerDisplay).message).toBe('Total R$ 10,00');
    await devices.customerDisplay.clear();
    expect((devices.customerDisplay as SimulatedCustomerDisplay).message).toBeUndefined();
    await expect(devices.scale.readWeight()).resolves.toEqual({ value: 0.735, unit: 'kg', stable: true });
  });

  it('the unconfigured TEF reports itself and refuses to charge', async () => {
    const tef = new UnconfiguredTef();
    await expect(tef.health()).resolves.toEqual({
      kind: 'TEF',
      name: 'TEF não configurado',
      status: 'NOT_CONFIGURED',
      message: 'Porta preparada para integração homologada futura.',
    });
    const request = { amount: 10, paymentMethod: 'CARD', idempotencyKey: 'row-1', saleId: 'sale-1', cardType: 'DEBIT' } as const;
    await expect(tef.authorize(request)).rejects.toThrow('TEF ainda não configurado');
    await expect(tef.cancel('TX-1')).rejects.toThrow('TEF ainda não configurado');
  });

  it.each([
    [1_734_000_012_345, '00012345'],
    [1_734_123_456_789, '23456789'],
  ])('the homologation TEF authorises with the last 8 digits of the clock (%d)', async (now, code) => {
    const tef = new SimulatedTef(() => now);
    const request = { amount: 10, paymentMethod: 'CARD', idempotencyKey: 'row-1', saleId: 'sale-1', cardType: 'DEBIT' } as const;
    await expect(tef.authorize(request)).resolves.toEqual({ transactionId: 'SIM-row-1', authorizationCode: code });
  });

  it.each([0, -5, Number.NaN])('the homologation TEF refuses the amount %d', async (amount) => {
    const tef = new SimulatedTef();
    const request = { amount, paymentMethod: 'CARD', idempotencyKey: 'row-1', saleId: 'sale-1', cardType: 'DEBIT' } as const;
    await expect(tef.authorize(request)).rejects.toThrow('Valor inválido para o TEF');
  });
});
