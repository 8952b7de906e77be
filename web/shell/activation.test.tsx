// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// Activation: the flow against the fake ERP over real HTTP, and the screen's
// cascading choices as the operator meets them.

import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { BusinessUnit, Company } from '../api/records';
import { INVALID_ANSWER_MESSAGE } from '../api/centralApiError';
import { localStore } from '../native/localStore';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { OPERATOR } from '../test/fake-erp/seed.mjs';
import type { CatalogueProgress } from '../pos/offline/snapshotCatalogue';
import { activatedNotice, activateTerminal } from './activation';
import { catalogueProgressText, catalogueProgressValue } from './catalogueProgressText';
import { boot } from './boot';
import { signIn } from './session';
import { SetupScreen } from './SetupScreen';
import { makeTestContext, seedLocalStore, storedSnapshotOf, type TestContext } from './testing/shellTestContext';

let erp: FakeErp;
let context: TestContext;

beforeEach(async () => {
  erp = await startFakeErp();
  await seedLocalStore(erp.baseUrl);
  context = makeTestContext();
  await boot(context);
  await signIn(context, OPERATOR.email, OPERATOR.password, erp.baseUrl);
});
afterEach(async () => {
  cleanup();
  await erp.close();
});

describe('activateTerminal', () => {
  it('selects, registers, stores the snapshot and the context, then opens the workspace', async () => {
    await activateTerminal(context, 'company-1', 'unit-1', 'terminal-1');
    expect(context.current.error).toBe('');
    expect(context.current.screen).toBe('WORKSPACE');
    expect(context.current.notice).toBe('Caixa 1 ativado. 2 produtos foram salvos para operação offline.');
    expect(erp.requestsTo('POST', '/context/select')[0].json).toEqual({ companyId: 'company-1', businessUnitId: 'unit-1' });
    const [registration] = erp.requestsTo('POST', '/terminals/terminal-1/register-device');
    expect(registration.json).toMatchObject({ appVersion: '0.1.23', deviceId: context.current.bootstrapResult?.device.deviceId });
    const stored = await localStore.loadBootstrap();
    expect(stored.configuration).toMatchObject({
      companyId: 'company-1', companyName: 'Loja Exemplo Ltda', businessUnitId: 'unit-1', businessUnitName: 'Loja Centro',
      terminalId: 'terminal-1', terminalName: 'Caixa 1',
    });
    expect(Date.parse(stored.configuration.configuredAt ?? '')).not.toBeNaN();
    expect(storedSnapshotOf(await localStore.getSyncSnapshot())?.terminalId).toBe('terminal-1');
    const [entry] = await localStore.listLocalLogs(1);
    expect(entry.message).toBe('Terminal vinculado ao dispositivo');
  });

  it('a choice missing from the lists is refused before the ERP is asked', async () => {
    await activateTerminal(context, 'company-1', 'unit-1', 'terminal-9');
    expect(context.current.error).toBe('Seleção organizacional inválida');
    expect(erp.requestsTo('POST', '/context/select')).toHaveLength(0);
  });

  it('an ERP refusal of the registration shows its text and stays on activation', async () => {
    erp.script('POST', '/terminals/terminal-1/register-device', { status: 409, body: { message: 'Terminal já vinculado' } });
    await activateTerminal(context, 'company-1', 'unit-1', 'terminal-1');
    expect(context.current.error).toBe('Terminal já vinculado');
    expect(context.current.screen).toBe('SETUP');
  });

  it.each([
    ['no JSON', { status: 200, text: '{"terminalId": "terminal-1", "products": [' }],
    ['products that are no list', { status: 200, body: { terminalId: 'terminal-1', products: { count: 2 } } }],
    ['an empty answer', { status: 200, text: '' }],
  ])('a snapshot answer with %s is refused with the invalid-answer text and nothing is stored', async (_case, answer) => {
    erp.script('GET', '/sync/bootstrap/terminal-1', answer);
    await activateTerminal(context, 'company-1', 'unit-1', 'terminal-1');
    expect(context.current).toMatchObject({ error: INVALID_ANSWER_MESSAGE, screen: 'SETUP', snapshot: undefined, catalogueLoading: false });
    expect(await localStore.getSyncSnapshot()).toBeNull();
    expect((await localStore.loadBootstrap()).configuration.terminalId).toBeUndefined();
  });

  it('says how far the catalogue has come while the snapshot is downloaded, read and stored', async () => {
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    erp.script('GET', '/sync/bootstrap/terminal-1', { heldUntil: held, passThrough: true });
    const activation = activateTerminal(context, 'company-1', 'unit-1', 'terminal-1');
    const seen: unknown[] = [];
    const stop = context.shell.subscribe(() => {
      const { catalogueLoading } = context.shell.get();
      if (catalogueLoading !== false && seen.at(-1) !== catalogueLoading) seen.push(catalogueLoading);
    });
    await expect.poll(() => erp.requestsTo('GET', '/sync/bootstrap/terminal-1').length).toBe(1);
    expect(context.current.catalogueLoading).toEqual({ stage: 'downloading' });
    release();
    await activation;
    stop();
    expect(seen.at(0)).toEqual({ stage: 'downloading' });
    expect(seen.at(-1)).toEqual({ stage: 'saving' });
    expect(context.current).toMatchObject({ catalogueLoading: false, screen: 'WORKSPACE' });
    expect(context.current.snapshot?.productCount).toBe(2);
  });

  it('counts products with Brazilian digit grouping', () => {
    expect(activatedNotice('Caixa 1', 1500)).toBe('Caixa 1 ativado. 1.500 produtos foram salvos para operação offline.');
  });
});

describe('the catalogue line', () => {
  it.each<[string, CatalogueProgress, string, { value: number; max: number } | undefined]>([
    ['awaiting the answer', { stage: 'downloading' }, 'Baixando o catálogo…', undefined],
    ['reading, the whole estimated', { stage: 'reading', products: 12_345, total: 100_000 }, 'Lendo produtos: 12.345 de cerca de 100.000', { value: 12_345, max: 100_000 }],
    ['reading, the length unknown', { stage: 'reading', products: 1_500, total: undefined }, 'Lendo produtos: 1.500', undefined],
    ['saving', { stage: 'saving' }, 'Salvando o catálogo…', undefined],
  ])('%s', (_case, progress, text, value) => {
    expect(catalogueProgressText(progress)).toBe(text);
    expect(catalogueProgressValue(progress)).toEqual(value);
  });
});

describe('SetupScreen', () => {
  const companies: Company[] = [
    { id: 'c1', name: 'Empresa A' },
    { id: 'c2', name: 'Empresa B' },
  ];
  const units: BusinessUnit[] = [
    {
      id: 'u1', name: 'Centro', legalEntity: { company: { id: 'c1' } },
      terminals: [
        { id: 't1', name: 'Caixa 1', status: 'ACTIVE', deviceId: 'this-device' },
        { id: 't2', name: 'Caixa 2', status: 'ACTIVE', deviceId: 'other-device' },
        { id: 't3', name: 'Caixa 3', status: 'INACTIVE', deviceId: null },
      ],
    },
    { id: 'u2', name: 'Vazia', legalEntity: { company: { id: 'c1' } }, terminals: [] },
  ];
  const draw = (onActivate: (c: string, u: string, t: string) => Promise<unknown>) =>
    render(
      <SetupScreen companies={companies} units={units} deviceId="this-device" error="" notice="" onActivate={onActivate} onLogout={() => {}} />,
    );
  const [company, unit, terminal] = ['Empresa', 'Unidade', 'Terminal'].map(
    (name) => () => screen.getByRole<HTMLSelectElement>('combobox', { name: new RegExp(name) }),
  );
  const activateButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Ativar este terminal' });

  it('cascades the choices, marks a terminal bound elsewhere, and clears below a changed company', async () => {
    const user = userEvent.setup();
    draw(async () => {});
    expect(unit().disabled).toBe(true);
    await user.selectOptions(company(), 'c1');
    await user.selectOptions(unit(), 'u1');
    const options = [...terminal().querySelectorAll('option')].map((option) => [option.textContent, option.disabled]);
    expect(options).toEqual([
      ['Selecione', false],
      ['Caixa 1', false],
      ['Caixa 2 · vinculado', true],
      ['Caixa 3', false],
    ]);
    await user.selectOptions(terminal(), 't1');
    expect(activateButton().disabled).toBe(false);
    await user.selectOptions(company(), 'c2');
    expect(unit().value).toBe('');
    expect(terminal().disabled).toBe(true);
    expect(activateButton().disabled).toBe(true);
  });

  it('a unit without terminals offers only the empty choice', async () => {
    const user = userEvent.setup();
    draw(async () => {});
    await user.selectOptions(company(), 'c1');
    await user.selectOptions(unit(), 'u2');
    expect(terminal().querySelectorAll('option')).toHaveLength(1);
    expect(activateButton().disabled).toBe(true);
  });

  it('a status line says the catalogue is loading, with how far it has come, while the activation loads it', () => {
    const loading = (progress: CatalogueProgress) => (
      <SetupScreen companies={companies} units={units} deviceId="this-device" error="" notice="" catalogueLoading={progress} onActivate={async () => {}} onLogout={() => {}} />
    );
    const view = render(loading({ stage: 'downloading' }));
    expect(screen.getByRole('status').textContent).toBe('Carregando o catálogo de produtos…');
    expect(screen.getByText('Baixando o catálogo…')).toBeTruthy();
    expect(screen.getByRole('progressbar').hasAttribute('value')).toBe(false);
    view.rerender(loading({ stage: 'reading', products: 12_345, total: 100_000 }));
    const bar = screen.getByRole<HTMLProgressElement>('progressbar', { name: 'Progresso do catálogo' });
    expect([bar.value, bar.max, bar.getAttribute('aria-valuetext')]).toEqual([12_345, 100_000, 'Lendo produtos: 12.345 de cerca de 100.000']);
    view.rerender(
      <SetupScreen companies={companies} units={units} deviceId="this-device" error="" notice="" catalogueLoading={false} onActivate={async () => {}} onLogout={() => {}} />,
    );
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('a second press while an activation runs does nothing', async () => {
    const user = userEvent.setup();
    let finish: () => void = () => {};
    const calls: string[] = [];
    draw((_c, _u, t) => {
      calls.push(t);
      return new Promise<void>((resolve) => (finish = resolve));
    });
    await user.selectOptions(company(), 'c1');
    await user.selectOptions(unit(), 'u1');
    await user.selectOptions(terminal(), 't1');
    const button = activateButton();
    await user.click(button);
    expect(button.disabled).toBe(true);
    await user.click(button);
    button.click();
    expect(calls).toEqual(['t1']);
    finish();
    await expect.poll(() => button.disabled).toBe(false);
  });
});
