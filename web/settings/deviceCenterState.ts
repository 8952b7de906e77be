// Everything the device centre draws of its own, in one record: the edited
// copy of the terminal configuration, the printer queues, each section's
// notice and the flags of a test or shell action under way. The shell's facts
// (logs, sync counters, failed events, the snapshot) stay props: the panel
// draws them and no flow reads them. The changes a press makes without a wait
// are named here, beside the fields they change.

import type { PrinterInfo } from '../devices';
import type { TerminalConfiguration } from '../native/types';
import { createScreenStore, type ScreenStore } from '../ui/screenStore';
import { withTefMode } from './editedConfiguration';
import type { Notice } from './notice';

export interface DeviceCenterState {
  /** The copy the fields edit; it reaches the shell only through "Salvar configurações". */
  edited: TerminalConfiguration;
  printers: PrinterInfo[];
  printerNotice: Notice | null;
  /** The queues are being read (the opening load, "Atualizar filas" or "Detectar e configurar"). */
  loadingPrinters: boolean;
  testingPrinter: boolean;
  tefNotice: Notice | null;
  testingTef: boolean;
  /** The failure of the save, the change of terminal or the sign-out, shown under their buttons. */
  actionNotice: Notice | null;
  /** The failure of a manual reprocess, shown in the diagnostics. */
  retryNotice: Notice | null;
  resetOpen: boolean;
  resetReason: string;
  resetConfirmation: string;
  resetting: boolean;
  resetNotice: Notice | null;
}

export type DeviceCenterStore = ScreenStore<DeviceCenterState>;

/** Fields of the panel to replace; the panel applies it in one step. */
export type DeviceCenterChange = Partial<DeviceCenterState>;

/** The panel as it opens: the configuration the shell handed in, no queues yet. */
export function createDeviceCenterStore(configuration: TerminalConfiguration): DeviceCenterStore {
  return createScreenStore<DeviceCenterState>({
    edited: configuration,
    printers: [],
    printerNotice: null,
    loadingPrinters: false,
    testingPrinter: false,
    tefNotice: null,
    testingTef: false,
    actionNotice: null,
    retryNotice: null,
    resetOpen: false,
    resetReason: '',
    resetConfirmation: '',
    resetting: false,
    resetNotice: null,
  });
}

/** A field typed into the edited copy. */
export function edited(state: DeviceCenterState, patch: Partial<TerminalConfiguration>): DeviceCenterChange {
  return { edited: { ...state.edited, ...patch } };
}

/** A queue chosen in the list: the assistant's last notice no longer applies. */
export function printerChosen(state: DeviceCenterState, printerName: string): DeviceCenterChange {
  return { ...edited(state, { printerName }), printerNotice: null };
}

/** Another TEF mode (with the Payer's own address and limit): the last test's notice no longer applies. */
export function tefModeChosen(state: DeviceCenterState, tefMode: string): DeviceCenterChange {
  return { edited: withTefMode(state.edited, tefMode), tefNotice: null };
}

export const RESET_OPENED: DeviceCenterChange = { resetOpen: true };

/** "Cancelar" in the reset box: a later opening starts with empty fields. */
export const RESET_CLOSED: DeviceCenterChange = { resetOpen: false, resetReason: '', resetConfirmation: '', resetNotice: null };
