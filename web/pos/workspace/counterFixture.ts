// Test support: the counter's real store and context over the ports a test
// gives (an ERP client on the fake ERP, or a few stubbed calls), with the
// simulated devices, and a record of the notices and error texts the screen
// was given. Runs without a DOM.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { CashSession, Sale } from '../../api/records';
import type { SnapshotHeader } from '../../native/snapshotRecords';
import { createSimulatedDeviceSet } from '../../devices';
import { localStore } from '../../native/localStore';
import type { TerminalConfiguration } from '../../native/types';
import { answerPrompt, createCounterContext, createCounterHolders, type CounterContext } from './counterContext';
import { createCounterStore, type CounterStore } from './counterState';

export const TEST_CONFIGURATION: TerminalConfiguration = {
  apiBaseUrl: 'http://127.0.0.1/api',
  companyId: 'company-1',
  businessUnitId: 'unit-1',
  terminalId: 'terminal-1',
  touchMode: false,
  autoFullscreen: false,
  simulatorMode: true,
  updateChannel: 'stable',
  printerMode: 'SIMULATED',
  printerWidth: 80,
  autoPrintNonFiscal: false,
  autoPrintFiscal: false,
  printCopies: 1,
  openDrawerOnCash: false,
  tefMode: 'DISABLED',
  tefTimeoutSeconds: 45,
};

export interface CounterFixture {
  context: CounterContext;
  counter: CounterStore;
  /** Every notice given, in order. */
  notices: string[];
  /** Every text the error bar was filled with (its emptying is not counted). */
  errors: string[];
}

export interface CounterFixtureOptions {
  online?: boolean;
  snapshot?: SnapshotHeader;
  sale?: Sale;
  cashSession?: CashSession;
  /**
   * Answers every prompt at once with this text (null: "Cancelar"); without
   * it prompts stay open for the test to answer.
   */
  prompt?: string | null;
}

export function counterFixture(api: Partial<CentralApiClient>, options: CounterFixtureOptions = {}): CounterFixture {
  const counter = createCounterStore({
    online: options.online ?? true,
    snapshot: options.snapshot,
    devices: createSimulatedDeviceSet(),
    configuration: TEST_CONFIGURATION,
  });
  counter.apply({ sale: options.sale, cashSession: options.cashSession });
  const notices: string[] = [];
  const errors: string[] = [];
  let ids = 0;
  const context = createCounterContext(
    {
      api: api as CentralApiClient,
      store: localStore,
      terminalId: 'terminal-1',
      companyId: 'company-1',
      businessUnitId: 'unit-1',
      identity: { userId: 'user-1', deviceId: 'device-1' },
      showNotice: (text) => notices.push(text),
      focusSearch: () => undefined,
      now: () => new Date('2026-03-01T10:00:00.000Z'),
      newId: () => `id-${(ids += 1)}`,
    },
    counter,
    createCounterHolders(),
  );
  let shownError = '';
  counter.subscribe(() => {
    const { errorText, prompt } = counter.get();
    if (errorText !== shownError && errorText !== '') errors.push(errorText);
    shownError = errorText;
    if (prompt !== undefined && options.prompt !== undefined) answerPrompt(context, options.prompt);
  });
  return { context, counter, notices, errors };
}
