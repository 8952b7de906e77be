// Stand-ins for homologation: every port has one, and the cash drawer, the
// scale and the customer display exist only as these.

import type {
  BarcodeListener,
  BarcodeScannerPort,
  CashDrawerPort,
  CustomerDisplayPort,
  DeviceHealth,
  DeviceKind,
  PrintDocument,
  ScalePort,
  ScaleReading,
  TefAuthorization,
  TefAuthorizationRequest,
  TefPort,
  ThermalPrinterPort,
} from './ports';

abstract class SimulatedDevice {
  constructor(
    readonly kind: DeviceKind,
    readonly name: string,
  ) {}

  health(): Promise<DeviceHealth> {
    return Promise.resolve({ kind: this.kind, name: this.name, status: 'SIMULATED' });
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}

export class SimulatedBarcodeScanner extends SimulatedDevice implements BarcodeScannerPort {
  private readonly listeners = new Set<BarcodeListener>();

  constructor() {
    super('BARCODE_SCANNER', 'Leitor simulado');
  }

  onBarcode(listener: BarcodeListener): () => void {
    // A wrapper per subscription, so the same function added twice is removed one at a time.
    const entry: BarcodeListener = (code) => listener(code);
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  /** Hands the trimmed code (trimmed only, not cleaned) to every listener. */
  scan(code: string): void {
    const trimmed = code.trim();
    if (trimmed === '') return;
    for (const listener of [...this.listeners]) listener(trimmed);
  }
}

export class SimulatedThermalPrinter extends SimulatedDevice implements ThermalPrinterPort {
  lastDocument: PrintDocument | undefined;

  constructor() {
    super('THERMAL_PRINTER', 'Impressora térmica simulada');
  }

  print(document: PrintDocument): Promise<void> {
    this.lastDocument = document;
    return Promise.resolve();
  }
}

export class SimulatedCashDrawer extends SimulatedDevice implements CashDrawerPort {
  openCount = 0;

  constructor() {
    super('CASH_DRAWER', 'Gaveta simulada');
  }

  open(): Promise<void> {
    this.openCount += 1;
    return Promise.resolve();
  }
}

export class SimulatedScale extends SimulatedDevice implements ScalePort {
  constructor() {
    super('SCALE', 'Balança simulada');
  }

  readWeight(): Promise<ScaleReading> {
    return Promise.resolve({ value: 0.735, unit: 'kg', stable: true });
  }
}

export class SimulatedCustomerDisplay extends SimulatedDevice implements CustomerDisplayPort {
  message: string | undefined;

  constructor() {
    super('CUSTOMER_DISPLAY', 'Display simulado');
  }

  show(message: string): Promise<void> {
    this.message = message;
    return Promise.resolve();
  }

  clear(): Promise<void> {
    this.message = undefined;
    return Promise.resolve();
  }
}

const TEF_NOT_CONFIGURED = 'TEF ainda não configurado';

export class UnconfiguredTef extends SimulatedDevice implements TefPort {
  constructor() {
    super('TEF', 'TEF não configurado');
  }

  override health(): Promise<DeviceHealth> {
    return Promise.resolve({
      kind: 'TEF',
      name: this.name,
      status: 'NOT_CONFIGURED',
      message: 'Porta preparada para integração homologada futura.',
    });
  }

  authorize(request: TefAuthorizationRequest): Promise<TefAuthorization> {
    void request;
    return Promise.reject(new Error(TEF_NOT_CONFIGURED));
  }

  cancel(transactionId: string): Promise<void> {
    void transactionId;
    return Promise.reject(new Error(TEF_NOT_CONFIGURED));
  }
}

export class SimulatedTef implements TefPort {
  constructor(private readonly nowMs: () => number = Date.now) {}

  health(): Promise<DeviceHealth> {
    return Promise.resolve({ kind: 'TEF', name: 'TEF de homologação', status: 'SIMULATED' });
  }

  authorize(request: TefAuthorizationRequest): Promise<TefAuthorization> {
    if (!(request.amount > 0)) return Promise.reject(new Error('Valor inválido para o TEF'));
    const clock = String(Math.trunc(this.nowMs()));
    return Promise.resolve({
      transactionId: `SIM-${request.idempotencyKey}`,
      authorizationCode: clock.slice(-8).padStart(8, '0'),
    });
  }

  cancel(transactionId: string): Promise<void> {
    void transactionId;
    return Promise.resolve();
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}
