// Test stand-in for App around the counter screen: it holds the notice and
// the barcode event the way the shell does (the simulated scanner's codes
// raise the sequence and give the shell's notice), and, in a store in the
// shell's place, the connection and the snapshot a test switches.

import { useEffect, useState } from 'react';
import { act, render } from '@testing-library/react';
import type { CentralApiClient } from '../../../api/centralApiClient';
import type { SnapshotHeader } from '../../../native/snapshotRecords';
import { createSimulatedDeviceSet, type SimulatedBarcodeScanner } from '../../../devices';
import { localStore } from '../../../native/localStore';
import { PosWorkspace } from '../../PosWorkspace';
import { TEST_CONFIGURATION } from './counterFixture';
import { createScreenStore } from '../../../ui/screenStore';
import type { ShellFacts } from '../shellFacts';
import type { BarcodeEvent } from '../workspaceTypes';
import { heldCatalogues } from '../../offline/testing/catalogueFixture';

export { TEST_CONFIGURATION };

export interface HarnessControls {
  setOnline: (online: boolean) => void;
  setSnapshot: (snapshot: SnapshotHeader | undefined) => void;
  notice: () => string;
}

interface HarnessProps {
  api: CentralApiClient;
  online: boolean;
  snapshot: SnapshotHeader | undefined;
  companyId: string;
  hardware: ReturnType<typeof createSimulatedDeviceSet>;
  controls: (controls: HarnessControls) => void;
}

function Harness({ api, online, snapshot, companyId, hardware, controls }: HarnessProps) {
  const [shell] = useState(() => createScreenStore<ShellFacts>({ online, snapshot, devices: hardware, configuration: TEST_CONFIGURATION }));
  const [notice, setNotice] = useState('');
  const [barcodeEvent, setBarcodeEvent] = useState<BarcodeEvent>({ code: '', sequence: 0 });

  useEffect(
    () =>
      controls({
        setOnline: (next) => shell.apply({ online: next }),
        setSnapshot: (next) => shell.apply({ snapshot: next }),
        notice: () => notice,
      }),
    [controls, shell, notice],
  );
  useEffect(
    () =>
      hardware.barcodeScanner.onBarcode((code) => {
        setBarcodeEvent((previous) => ({ code, sequence: previous.sequence + 1 }));
        setNotice(`Código ${code} recebido pelo leitor.`);
      }),
    [hardware],
  );

  return (
    <PosWorkspace
      api={api}
      store={localStore}
      ids={{ terminalId: 'terminal-1', companyId, businessUnitId: 'unit-1' }}
      identity={{ userId: 'user-1', deviceId: 'device-1' }}
      shell={shell}
      catalogue={heldCatalogues}
      barcodeEvent={barcodeEvent}
      diagnostics={{ sync: { pending: 0, failed: 0, deadLetter: 0 }, updateLabel: '0.1.30', deviceHealth: [] }}
      notice={notice}
      onNotice={setNotice}
    />
  );
}

export interface RenderedWorkspace extends HarnessControls {
  scanner: SimulatedBarcodeScanner;
  unmount: () => void;
}

export function renderWorkspace(
  api: CentralApiClient,
  options: { online?: boolean; snapshot?: SnapshotHeader; companyId?: string } = {},
): RenderedWorkspace {
  const hardware = createSimulatedDeviceSet();
  let latest: HarnessControls | undefined;
  const view = render(
    <Harness
      api={api}
      online={options.online ?? true}
      snapshot={options.snapshot}
      companyId={options.companyId ?? 'company-1'}
      hardware={hardware}
      controls={(controls) => {
        latest = controls;
      }}
    />,
  );
  return {
    scanner: hardware.barcodeScanner as SimulatedBarcodeScanner,
    setOnline: (online) => act(() => latest!.setOnline(online)),
    setSnapshot: (snapshot) => act(() => latest!.setSnapshot(snapshot)),
    notice: () => latest!.notice(),
    unmount: view.unmount,
  };
}
