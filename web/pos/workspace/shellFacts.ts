// What the counter reads of the shell's state: the connection, the snapshot,
// the device set and the configuration. The shell's store holds them and
// the shell hands the counter a reader of them: flows read them with get()
// after every wait and parts of the screen draw them, and the counter keeps
// no copy of its own.

import { useSyncExternalStore } from 'react';
import type { DeviceSet } from '../../devices';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import type { TerminalConfiguration } from '../../native/types';

export interface ShellFacts {
  /** Connectivity is ONLINE (CHECKING counts as offline). */
  online: boolean;
  snapshot: SnapshotHeader | undefined;
  devices: DeviceSet;
  configuration: TerminalConfiguration;
}

/** The facts as the shell holds them now, and word when they change. */
export interface ShellFactsReader {
  get: () => ShellFacts;
  subscribe: (listener: () => void) => () => void;
}

/** The values parts of the screen draw or follow, one each: values the shell holds, never a new object. */
export const shellFact = {
  online: (facts: ShellFacts) => facts.online,
  snapshot: (facts: ShellFacts) => facts.snapshot,
  tef: (facts: ShellFacts) => facts.devices.tef,
  tefMode: (facts: ShellFacts) => facts.configuration.tefMode,
};

/**
 * One fact for drawing, picked by `select`, which answers a value the shell
 * holds (a flag, a text, an object of its state), never a new object: the
 * part is drawn again only when that value changes.
 */
export function useShellFact<T>(shell: ShellFactsReader, select: (facts: ShellFacts) => T): T {
  const read = () => select(shell.get());
  return useSyncExternalStore(shell.subscribe, read, read);
}
