// The one-line strip at the bottom: pending synchronisations, the version
// label and the devices in error.

import type { ReactNode } from 'react';
import type { DeviceHealth } from '../../devices';
import type { SyncStatus } from '../../native/types';

interface DiagnosticsStripProps {
  sync: SyncStatus;
  updateLabel: string;
  deviceHealth: readonly DeviceHealth[];
  /** The Payer consultation button, when it applies. */
  payerButton: ReactNode;
}

export function DiagnosticsStrip({ sync, updateLabel, deviceHealth, payerButton }: DiagnosticsStripProps) {
  const failed = deviceHealth.filter((entry) => entry.status === 'ERROR').length;
  return (
    <footer className="pos-diagnostics">
      {payerButton}
      <span>{sync.pending} sincronizações pendentes</span>
      <span>Atualização {updateLabel}</span>
      <span>{failed} dispositivos com erro</span>
    </footer>
  );
}
