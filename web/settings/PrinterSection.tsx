import type { PrinterInfo } from '../devices';
import type { TerminalConfiguration } from '../native/types';
import { DEFAULT_PRINTER_MARKER_VALUE, shownPrinterMode, shownPrinterWidth } from './editedConfiguration';
import { NumberField, SectionHeading, SelectField, SwitchField } from './fields';
import { HardwareNotice } from './HardwareNotice';
import type { Notice } from './notice';

const PRINTER_MODES = [
  { value: 'DISABLED', label: 'Desativada' },
  { value: 'SIMULATED', label: 'Simulada (homologação)' },
  { value: 'SYSTEM', label: 'Impressora instalada' },
] as const;

const PAPER_WIDTHS = [
  { value: '58', label: '58 mm' },
  { value: '80', label: '80 mm' },
] as const;

interface Props {
  configuration: TerminalConfiguration;
  printers: PrinterInfo[];
  notice: Notice | null;
  loadingPrinters: boolean;
  testingPrinter: boolean;
  onEdit: (patch: Partial<TerminalConfiguration>) => void;
  onChoosePrinter: (printerName: string) => void;
  onConfigureAutomatically: () => void;
  onRefreshPrinters: () => void;
  onPrintTestPage: () => void;
}

const present = (text: string | null | undefined): text is string => text != null && text !== '';

function queueState(printer: PrinterInfo): string {
  if (printer.offline) return 'Offline';
  if (printer.isDefault) return 'Pronta · padrão';
  return printer.status;
}

function printerOptions(printers: PrinterInfo[], chosen: string) {
  const options = [
    { value: '', label: 'Selecione' },
    { value: DEFAULT_PRINTER_MARKER_VALUE, label: 'Impressora padrão do Windows' },
    ...printers.map((printer) => ({ value: printer.name, label: printer.isDefault ? `${printer.name} · padrão` : printer.name })),
  ];
  // A stored name that no listed queue carries (a central profile's, or a
  // queue since removed) still shows as the choice instead of "Selecione".
  if (!options.some((option) => option.value === chosen)) options.push({ value: chosen, label: chosen });
  return options;
}

export function PrinterDiagnostics({ printers }: { printers: PrinterInfo[] }) {
  return (
    <div className="printer-diagnostics">
      {printers.length === 0 ? (
        <p>Nenhuma fila de impressão detectada.</p>
      ) : (
        printers.map((printer) => (
          <article key={printer.name} className={printer.offline ? 'offline' : 'ready'}>
            <strong>{printer.name}</strong>
            <span>
              {present(printer.driverName) ? printer.driverName : 'Driver do Windows'} ·{' '}
              {present(printer.portName) ? printer.portName : 'porta padrão'}
            </span>
            <small>{queueState(printer)}</small>
          </article>
        ))
      )}
    </div>
  );
}

export function PrinterSection(props: Props) {
  const { configuration, printers, loadingPrinters, testingPrinter, onEdit } = props;
  const mode = shownPrinterMode(configuration);
  const printerName = configuration.printerName ?? '';
  return (
    <div className="settings-group">
      <div className="device-setup-assistant">
        <div>
          <span className="eyebrow">Instalação assistida</span>
          <strong>Configurar a impressora em um clique</strong>
          <small>O TORVIN localiza a fila física pronta no Windows e evita selecionar PDF, fax ou uma impressora offline.</small>
        </div>
        <button type="button" disabled={loadingPrinters} onClick={props.onConfigureAutomatically}>
          {loadingPrinters ? 'Detectando…' : 'Detectar e configurar'}
        </button>
      </div>

      <SectionHeading eyebrow="Cupons e documentos fiscais" title="Impressora">
        <button type="button" className="secondary" onClick={props.onRefreshPrinters}>
          {loadingPrinters ? 'Atualizando…' : 'Atualizar filas'}
        </button>
      </SectionHeading>

      <SelectField label="Modo da impressora" name="printerMode" value={mode} options={PRINTER_MODES} onChange={(printerMode) => onEdit({ printerMode })} />

      {mode === 'SYSTEM' && (
        <>
          <SelectField
            label="Impressora" name="printerName"
            value={printerName}
            options={printerOptions(printers, printerName)}
            onChange={props.onChoosePrinter}
          />
          <PrinterDiagnostics printers={printers} />
          <SelectField
            label="Largura do papel" name="printerWidth"
            value={String(shownPrinterWidth(configuration))}
            options={PAPER_WIDTHS}
            onChange={(width) => onEdit({ printerWidth: Number(width) })}
          />
        </>
      )}

      <SwitchField
        label="Imprimir comprovante gerencial ao concluir venda sem nota" name="autoPrintNonFiscal"
        checked={configuration.autoPrintNonFiscal ?? true}
        onChange={(autoPrintNonFiscal) => onEdit({ autoPrintNonFiscal })}
      />
      <SwitchField
        label="Imprimir documento fiscal quando a NFC-e for autorizada" name="autoPrintFiscal"
        checked={configuration.autoPrintFiscal ?? true}
        onChange={(autoPrintFiscal) => onEdit({ autoPrintFiscal })}
      />
      <NumberField label="Cópias" name="printCopies" min={1} max={3} value={configuration.printCopies ?? 1} onChange={(printCopies) => onEdit({ printCopies })} />
      <button type="button" className="secondary" disabled={testingPrinter} onClick={props.onPrintTestPage}>
        {testingPrinter ? 'Testando impressora…' : 'Imprimir página de teste'}
      </button>
      <HardwareNotice notice={props.notice} />
    </div>
  );
}
