// Test support: the counter's real store and context over the ports a test
// gives (an ERP client on the fake ERP, or a few stubbed calls), with the
// simulated devices, a store in the shell's place holding what the shell
// holds (a test changes the connection there), and a record of the notices
// and error texts the screen was given. Runs without a DOM.

import type { CentralApiClient } from '../../../api/centralApiClient';
import type { CashSession, PosContext, Sale } from '../../../api/records';
import type { SnapshotHeader } from '../../../native/snapshotRecords';
import { createSimulatedDeviceSet, type DeviceSet, type PayerAttempt } from '../../../devices';
import { localStore, type LocalStore } from '../../../native/localStore';
import type { TerminalConfiguration } from '../../../native/types';
import { answerPrompt, createCounterContext, createCounterHolders, type CounterContext } from '../counterContext';
import { createCounterStore, type CounterStore } from '../counterState';
import type { ShellFacts } from '../shellFacts';
import type { CatalogueSearch } from '../workspaceTypes';
import { heldCatalogues } from '../../offline/testing/catalogueFixture';
import { createScreenStore, type ScreenStore } from '../../../ui/screenStore';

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
  /** What the shell holds, in the shell's place. */
  shell: ScreenStore<ShellFacts>;
  /** Every notice given, in order. */
  notices: string[];
  /** Every text the error bar was filled with (its emptying is not counted). */
  errors: string[];
  /** The title of every prompt opened, in order. */
  prompts: string[];
}

export interface CounterFixtureOptions {
  online?: boolean;
  snapshot?: SnapshotHeader;
  sale?: Sale;
  cashSession?: CashSession;
  posContext?: PosContext;
  /** Some devices in place of the simulated ones. */
  devices?: Partial<DeviceSet>;
  configuration?: Partial<TerminalConfiguration>;
  store?: LocalStore;
  now?: () => Date;
  deviceId?: string;
  readUnsettledPayerAttempt?: () => Promise<PayerAttempt | null>;
  /** The offline catalogue; the one of every snapshot heldSnapshot made without it. */
  catalogue?: CatalogueSearch;
  /** Told every notice too, for a harness that draws the notice bar. */
  onNotice?: (text: string) => void;
  /**
   * Answers every prompt at once with this text (null: "Cancelar"); without
   * it (and without answers) prompts stay open for the test to answer.
   */
  prompt?: string | null;
  /** Answers the prompts in turn with these texts; once they are used up a prompt is cancelled. */
  answers?: (string | null)[];
}

export function counterFixture(api: Partial<CentralApiClient>, options: CounterFixtureOptions = {}): CounterFixture {
  const shell = createScreenStore<ShellFacts>({
    online: options.online ?? true,
    snapshot: options.snapshot,
    devices: { ...createSimulatedDeviceSet(), ...options.devices },
    configuration: { ...TEST_CONFIGURATION, ...options.configuration },
  });
  const counter = createCounterStore();
  counter.apply({ sale: options.sale, cashSession: options.cashSession, posContext: options.posContext });
  const notices: string[] = [];
  const errors: string[] = [];
  const prompts: string[] = [];
  const answers = options.answers === undefined ? undefined : [...options.answers];
  let ids = 0;
  const context = createCounterContext(
    {
      api: api as CentralApiClient,
      store: options.store ?? localStore,
      terminalId: 'terminal-1',
      companyId: 'company-1',
      businessUnitId: 'unit-1',
      identity: { userId: 'user-1', deviceId: options.deviceId ?? 'device-1' },
      shell,
      catalogue: options.catalogue ?? heldCatalogues,
      showNotice: (text) => {
        notices.push(text);
        options.onNotice?.(text);
      },
      focusSearch: () => undefined,
      now: options.now ?? (() => new Date('2026-03-01T10:00:00.000Z')),
      newId: () => `id-${(ids += 1)}`,
      readUnsettledPayerAttempt: options.readUnsettledPayerAttempt ?? (async () => null),
    },
    counter,
    createCounterHolders(),
  );
  let shownError = '';
  let shownPrompt: unknown;
  counter.subscribe(() => {
    const { errorText, prompt } = counter.get();
    if (errorText !== shownError && errorText !== '') errors.push(errorText);
    shownError = errorText;
    if (prompt === undefined || prompt === shownPrompt) return;
    shownPrompt = prompt;
    prompts.push(prompt.title);
    if (answers !== undefined) answerPrompt(context, answers.shift() ?? null);
    else if (options.prompt !== undefined) answerPrompt(context, options.prompt);
  });
  return { context, counter, shell, notices, errors, prompts };
}
