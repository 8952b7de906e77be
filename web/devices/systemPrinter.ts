// Printing on an installed queue through the host, and the port for a
// terminal whose printing is switched off.

import { DEFAULT_PRINTER_MARKER, type DeviceHealth, type PrintDocument, type PrinterInfo, type ThermalPrinterPort } from './ports';
import { anything } from '../native/recordChecks';
import { invokeDeviceCommand } from './hostCommand';
import { listPrinters } from './printerDiscovery';
import { resolvePrinterQueue } from './printerMatching';
import { printDocumentText } from './printText';

function resolveIn(printerName: string, printers: readonly PrinterInfo[]): PrinterInfo | undefined {
  const queue = resolvePrinterQueue(
    printerName,
    printers.map((printer) => printer.name),
    printers.find((printer) => printer.isDefault)?.name,
  );
  return queue === undefined ? undefined : printers.find((printer) => printer.name === queue);
}

export class SystemPrinter implements ThermalPrinterPort {
  constructor(
    readonly printerName: string,
    readonly width: number,
  ) {}

  async health(): Promise<DeviceHealth> {
    if (this.printerName === '') {
      return {
        kind: 'THERMAL_PRINTER',
        name: 'Impressora térmica',
        status: 'NOT_CONFIGURED',
        message: 'Selecione uma impressora nas configurações do terminal.',
      };
    }
    let printers: PrinterInfo[];
    try {
      printers = await listPrinters();
    } catch {
      printers = [];
    }
    const queue = resolveIn(this.printerName, printers);
    if (queue === undefined) {
      const names = printers.map((printer) => printer.name).join(', ');
      return {
        kind: 'THERMAL_PRINTER',
        name: this.printerName,
        status: 'DISCONNECTED',
        message: `Impressora não encontrada no Windows. Disponíveis: ${names === '' ? 'nenhuma' : names}.`,
      };
    }
    if (queue.offline) {
      return {
        kind: 'THERMAL_PRINTER',
        name: queue.name,
        status: 'DISCONNECTED',
        message: 'A fila existe, mas o Windows informa que a impressora está offline.',
      };
    }
    return {
      kind: 'THERMAL_PRINTER',
      name: queue.name,
      status: 'READY',
      message: `Driver ${queue.driverName ?? 'do Windows'} · porta ${queue.portName ?? 'padrão'}`,
    };
  }

  async print(document: PrintDocument): Promise<void> {
    if (this.printerName === '') throw new Error('Impressora térmica não configurada');
    const queue = resolveIn(this.printerName, await listPrinters());
    if (queue === undefined) {
      throw new Error(
        this.printerName === DEFAULT_PRINTER_MARKER
          ? 'O Windows não possui uma impressora padrão. Selecione uma fila na Central de dispositivos.'
          : `A impressora ${this.printerName} não foi encontrada no Windows. Verifique o driver e abra Dispositivos para atualizar as filas.`,
      );
    }
    if (queue.offline) throw new Error(`A impressora ${queue.name} está marcada como offline no Windows.`);
    const graphic = document.graphic;
    if (graphic != null) {
      if (graphic.kind !== 'DANFCE_80MM' || this.width !== 80) {
        throw new Error('A impressão fiscal nativa exige impressora configurada para papel de 80 mm.');
      }
      await invokeDeviceCommand(
        'print_fiscal_document',
        { printerName: queue.name, pdfBase64: graphic.pdfBase64, pngBase64: graphic.pngBase64 },
        anything,
        'Impressão fiscal não confirmada. Confira fila, papel de 80 mm e tamanho do cupom antes de reimprimir; não reemita a nota',
      );
      return;
    }
    if (document.fiscal === true) {
      throw new Error('DANFC-e gráfico indisponível. Não será impresso um cupom fiscal incompleto.');
    }
    await invokeDeviceCommand(
      'print_system_document',
      { printerName: queue.name, content: printDocumentText(document, this.width), widthMm: this.width },
      anything,
      'O Windows não conseguiu imprimir o documento',
    );
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}

export class DisabledPrinter implements ThermalPrinterPort {
  health(): Promise<DeviceHealth> {
    return Promise.resolve({ kind: 'THERMAL_PRINTER', name: 'Impressão desativada', status: 'NOT_CONFIGURED' });
  }

  print(document: PrintDocument): Promise<void> {
    void document;
    return Promise.reject(new Error('Impressão automática está desativada neste terminal'));
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}
