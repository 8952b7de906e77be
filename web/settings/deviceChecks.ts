// The device centre's printer assistant, test page and TEF communication
// test. Each is a plain function over the devices it may touch; the panel
// keeps the busy flags and draws the answers.

import { failureText } from '../api/failureText';
import type { DeviceSet, PrinterInfo, PrintDocument, ThermalPrinterPort } from '../devices';
import type { TerminalConfiguration } from '../native/types';
import { DEFAULT_PRINTER_MARKER_VALUE, shownPrinterWidth } from './editedConfiguration';
import { failure, info, success, type Notice } from './notice';

export interface DeviceCheckContext {
  /** The host's printer queues; force skips the cached list. */
  listPrinters(force: boolean): Promise<PrinterInfo[]>;
  choosePrinterAutomatically(printers: PrinterInfo[]): string | null | undefined;
  makeSystemPrinter(printerName: string, width: number): ThermalPrinterPort;
  createDeviceSet(configuration: TerminalConfiguration): DeviceSet;
  now(): Date;
}

export const NO_PRINTER_FOUND =
  'Nenhuma impressora foi encontrada. Instale o driver, confirme que ela aparece em Impressoras e scanners do Windows e tente novamente.';
export const CONSULTING_QUEUES = 'Consultando as filas de impressão do Windows…';
export const SENDING_TEST_PAGE = 'Validando o driver e enviando a página de teste…';
export const CHECKING_TEF = 'Verificando somente a comunicação. Nenhuma cobrança será iniciada…';

export interface PrinterListOutcome {
  /** Absent when the list could not be read: the panel keeps the list it has. */
  printers?: PrinterInfo[];
  notice: Notice;
}

export async function refreshPrinters(context: DeviceCheckContext): Promise<PrinterListOutcome> {
  try {
    const printers = await context.listPrinters(true);
    const notice =
      printers.length > 0
        ? info(`${printers.length} fila(s) encontrada(s) no Windows. Selecione uma ou use a configuração automática.`)
        : failure(NO_PRINTER_FOUND);
    return { printers, notice };
  } catch (error) {
    return { notice: failure(failureText(error, 'Falha ao listar impressoras')) };
  }
}

export interface AutomaticPrinterOutcome extends PrinterListOutcome {
  /** The printerName to put into the edited configuration, when one was chosen. */
  choice?: string;
}

export async function configurePrinterAutomatically(context: DeviceCheckContext): Promise<AutomaticPrinterOutcome> {
  let printers: PrinterInfo[] | undefined;
  try {
    printers = await context.listPrinters(true);
    const choice = context.choosePrinterAutomatically(printers);
    if (choice == null || choice === '') {
      const text =
        printers.length > 0
          ? 'As filas encontradas estão offline ou são impressoras virtuais. Ligue a impressora térmica, corrija o driver no Windows e tente novamente.'
          : 'O Windows não encontrou uma impressora. Instale primeiro o driver do fabricante.';
      return { printers, notice: failure(text) };
    }
    const name =
      choice === DEFAULT_PRINTER_MARKER_VALUE ? (printers.find((printer) => printer.isDefault)?.name ?? choice) : choice;
    return {
      printers,
      choice,
      notice: success(`${name} selecionada. Agora imprima a página de teste e salve as configurações.`),
    };
  } catch (error) {
    const notice = failure(failureText(error, 'Falha ao configurar a impressora'));
    return printers === undefined ? { notice } : { printers, notice };
  }
}

export function testPageDocument(now: Date): PrintDocument {
  return {
    title: 'TORVIN · TESTE DE IMPRESSÃO',
    lines: [
      { text: now.toLocaleString('pt-BR'), align: 'CENTER' },
      { text: 'Impressora configurada com sucesso.', align: 'CENTER' },
    ],
    cut: true,
  };
}

const sameQueueName = (a: string, b: string) => a.toLocaleLowerCase('pt-BR') === b.toLocaleLowerCase('pt-BR');

/**
 * The test page goes to the queue the operator chose and to no other: the
 * printer's name matching tolerates near names (a copied queue, a vendor
 * prefix), which is right for a stored profile but would let a test page land
 * on some other queue and pass for the chosen one. So the queue the health
 * check resolved must be the chosen queue itself (or, for the default-printer
 * marker, the default queue), and the page is printed on exactly that queue.
 */
export async function printTestPage(context: DeviceCheckContext, configuration: TerminalConfiguration): Promise<Notice> {
  if (configuration.printerMode !== 'SYSTEM') {
    return failure('Escolha Impressora instalada ou use a configuração automática antes do teste.');
  }
  try {
    const printerName = configuration.printerName ?? '';
    const width = shownPrinterWidth(configuration);
    const health = await context.makeSystemPrinter(printerName, width).health();
    if (health.status !== 'READY') {
      throw new Error(health.message != null && health.message !== '' ? health.message : 'A impressora não está pronta no Windows.');
    }
    const queue = health.name;
    if (printerName !== DEFAULT_PRINTER_MARKER_VALUE && !sameQueueName(queue, printerName)) {
      throw new Error(
        `A fila ${printerName} não está instalada neste computador (a mais parecida é ${queue}). Atualize as filas e escolha a impressora na lista antes do teste.`,
      );
    }
    await context.makeSystemPrinter(queue, width).print(testPageDocument(context.now()));
    return success(`Página de teste enviada para ${queue}. Se o papel saiu corretamente, salve as configurações.`);
  } catch (error) {
    return failure(failureText(error, 'Falha na impressão'));
  }
}

/**
 * Asks the TEF port of the edited configuration for its health only: no
 * payment order is ever sent. The ports built for the test are let go after.
 */
export async function testTefCommunication(
  context: DeviceCheckContext,
  configuration: TerminalConfiguration,
): Promise<Notice> {
  let devices: DeviceSet | undefined;
  try {
    devices = context.createDeviceSet(configuration);
    const health = await devices.tef.health();
    const message = health.message != null && health.message !== '' ? health.message : undefined;
    if (health.status === 'READY' || health.status === 'SIMULATED') {
      return success(`${health.name}: ${message ?? 'comunicação disponível.'}`);
    }
    return failure(`${health.name}: ${message ?? 'integração indisponível.'}`);
  } catch (error) {
    return failure(failureText(error, 'Falha ao testar o TEF'));
  } finally {
    await devices?.tef.disconnect().catch(() => undefined);
  }
}
