// The device centre on its own page with the application's style sheet, for
// the real-engine test: a stand-in workspace behind it, the panel open until
// it asks to close, and what it handed over kept on the window.

import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { LocalLog, SyncEvent, TerminalConfiguration } from '../../native/types';
import '../../styles/app.css';
import { DeviceCenter } from '../DeviceCenter';
import { terminalConfiguration } from '../../native/testing/terminalConfiguration';

declare global {
  interface Window {
    deviceCenterPage?: { closed: number; saved: TerminalConfiguration[] };
    hacked?: number;
  }
}

export const HOSTILE_TEXT = '<img src=x onerror="window.hacked=1"><b>negrito</b>';

const configuration = terminalConfiguration({ printerMode: 'SYSTEM', printerName: '', tefMode: 'LOCAL_REST' });

const logs: LocalLog[] = Array.from({ length: 40 }, (_, index) => ({
  id: 40 - index,
  level: index === 0 ? 'ERROR' : 'INFO',
  category: 'printer',
  message: index === 0 ? HOSTILE_TEXT : `Entrada ${40 - index}`,
  createdAt: '2026-12-16 11:37:08',
}));

const failure = {
  eventId: 'event-1',
  eventType: 'SALE_COMPLETED',
  sequence: 12,
  status: 'FAILED',
  lastError: HOSTILE_TEXT,
} as SyncEvent;

function Page() {
  const [open, setOpen] = useState(true);
  const page = (window.deviceCenterPage ??= { closed: 0, saved: [] });
  return (
    <main className="terminal-shell keyboard-mode">
      <button type="button" className="device-center-button" onClick={() => setOpen(true)}>
        F2 · Dispositivos
      </button>
      {open && (
        <DeviceCenter
          configuration={configuration}
          deviceId={'a'.repeat(32)}
          diagnostics={{
            logs,
            sync: { pending: 1, failed: 1, deadLetter: 0 },
            syncMetrics: { running: false, sent: 0, applied: 0, failed: 0 },
            snapshot: null,
            failures: [failure],
            canReprocess: true,
          }}
          shell={{
            onRetry: () => undefined,
            onSave: (next) => page.saved.push(next),
            onChangeTerminal: () => undefined,
            onResetAsNew: () => Promise.resolve(),
            onClose: () => {
              page.closed += 1;
              setOpen(false);
            },
            onLogout: () => undefined,
          }}
        />
      )}
    </main>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);
