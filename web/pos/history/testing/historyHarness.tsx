// The history on its own for component tests: the counter's real store and
// context over the ERP client a test gives, with its sales listed, a printer
// that records what it is sent, and the error and notice bars above the
// history and its return dialog, drawn as the counter draws them.

import { useState } from 'react';
import type { CentralApiClient } from '../../../api/centralApiClient';
import type { Sale } from '../../../api/records';
import { SimulatedThermalPrinter, type PrintDocument } from '../../../devices';
import { createScreenStore, useScreenStore, type ScreenStore } from '../../../ui/screenStore';
import { counterFixture, type CounterFixture } from '../../workspace/testing/counterFixture';
import { CounterHistory, CounterReturnDialog } from '../CounterHistory';

export interface HistoryFixtureOptions {
  api: CentralApiClient;
  online: boolean;
  initialSales: Sale[];
  printed: PrintDocument[];
  /** Makes the printer fail with this text. */
  printerFailure?: string;
}

export interface HistoryFixture extends CounterFixture {
  /** The notice bar's text. */
  notice: ScreenStore<{ text: string }>;
}

export function historyFixture({ api, online, initialSales, printed, printerFailure }: HistoryFixtureOptions): HistoryFixture {
  const notice = createScreenStore({ text: '' });
  const printer = Object.assign(new SimulatedThermalPrinter(), {
    print: (document: PrintDocument) => {
      if (printerFailure) return Promise.reject(new Error(printerFailure));
      printed.push(document);
      return Promise.resolve();
    },
  });
  const fixture = counterFixture(api, { online, devices: { thermalPrinter: printer }, onNotice: (text) => notice.apply({ text }) });
  fixture.counter.apply({ salesHistory: initialSales, view: 'HISTORY' });
  return { ...fixture, notice };
}

export function HistoryHarness(props: HistoryFixtureOptions & { fixture?: HistoryFixture }) {
  const [fixture] = useState(() => props.fixture ?? historyFixture(props));
  const { errorText } = useScreenStore(fixture.counter);
  const notice = useScreenStore(fixture.notice).text;
  return (
    <div>
      {errorText && (
        <p className="pos-error" role="alert">
          {errorText}
        </p>
      )}
      {!errorText && notice && (
        <p className="pos-notice" role="status">
          {notice}
        </p>
      )}
      <CounterHistory context={fixture.context} />
      <CounterReturnDialog context={fixture.context} />
    </div>
  );
}
