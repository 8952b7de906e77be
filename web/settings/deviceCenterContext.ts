// What the device centre's flows work on: the panel's store, which they read
// after every wait, the devices its tests may touch, the shell's handlers
// (save, release, reset, reprocess, sign-out) and the question the change of
// terminal asks. The panel builds one on every drawing, since the shell hands
// its handlers down afresh; the store and the holders stay for the panel's life.

import type { TerminalConfiguration } from '../native/types';
import { onlyFields, screenChanges } from '../ui/screenChanges';
import type { DeviceCenterChange, DeviceCenterState, DeviceCenterStore } from './deviceCenterState';
import type { DeviceCheckContext } from './deviceChecks';

/** The shell's handlers; a failure's message is shown beside the button pressed. */
export interface DeviceCenterShell {
  onSave: (configuration: TerminalConfiguration) => unknown;
  onChangeTerminal: () => unknown;
  onResetAsNew: (reason: string, confirmation: string) => unknown;
  onRetry: (eventId: string) => unknown;
  onLogout: () => unknown;
}

/** Guards read before a flow's first wait; changing them draws nothing. */
export interface DeviceCenterHolders {
  /** The opening asked for the queues: a second run of the opening effect (strict mode runs effects twice) would only ask again. */
  openingLoadStarted: boolean;
}

export function createDeviceCenterHolders(): DeviceCenterHolders {
  return { openingLoadStarted: false };
}

export interface DeviceCenterContext {
  center: DeviceCenterStore;
  holders: DeviceCenterHolders;
  devices: DeviceCheckContext;
  shell: DeviceCenterShell;
  /** Asks the operator a yes-or-no question (the page's confirm dialog). */
  confirm: (question: string) => boolean;
}

/** Applies a change of the panel (the one way its state changes), and runs a flow and applies the change it hands back. */
export const { applyChange, perform } = screenChanges<Pick<DeviceCenterContext, 'center'>, DeviceCenterState, DeviceCenterChange>(
  (context) => context.center,
  onlyFields,
);
