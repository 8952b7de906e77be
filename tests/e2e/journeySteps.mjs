// What the journeys in the real window share: what they need from CTest and
// the virtual display they run on, and the steps a cashier takes the same way
// in each of them (a host command, a click on a button by its text, a choice
// in a list, a scan, signing in and binding the terminal, opening the cash),
// and how a journey starts its fake ERP and ends what it started.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { openCashSession } from '../../web/test/fake-erp/seed.mjs';
import {
  BUSINESS_UNIT_ID,
  COMPANY_ID,
  KEY,
  OPERATOR,
  SKIP,
  TERMINAL_ID,
  WAIT,
  startDisplay,
  startErp,
  typeOnKeyboard,
  until,
  untilText,
} from './harness.mjs';

// What each variable a journey may need names, for the message when it is unset.
const NEEDED = {
  PDV_AUTOMATION_BINARY: 'the automation build',
  PDV_CUPS_ROOT: 'the private CUPS server (tests/printing/run-with-cupsd)',
  PDV_PAGE_DIST: 'the built page',
};

// The automation build (`binary`), with `cups` the private CUPS server's
// folder (`cupsRoot`), with `pageDist` the built page (`dist`), and a virtual
// display (`screen`). Exits 2 when CTest did not pass what is needed, 77
// (skipped) when no display can start.
export async function journeyEnvironment({ cups = false, pageDist = false } = {}) {
  const names = ['PDV_AUTOMATION_BINARY', ...(cups ? ['PDV_CUPS_ROOT'] : []), ...(pageDist ? ['PDV_PAGE_DIST'] : [])];
  const unset = names.filter((name) => !process.env[name]);
  if (unset.length > 0) {
    console.error(`${unset.map((name) => `${name} (${NEEDED[name]})`).join(' and ')} must be set`);
    process.exit(2);
  }
  const screen = await startDisplay();
  if (screen == null) {
    console.log('SKIPPED: the virtual display (Xvfb) could not start, so the window cannot be shown');
    process.exit(SKIP);
  }
  return {
    binary: process.env.PDV_AUTOMATION_BINARY,
    cupsRoot: process.env.PDV_CUPS_ROOT,
    dist: process.env.PDV_PAGE_DIST,
    screen,
  };
}

// The steps on the session `current()` gives: a function, as a restart of
// the program opens a new session.
export function journeySteps(current) {
  // One host command, as the page's own code calls it: { ok, value } or { ok: false, error }.
  const hostCommand = (command, args = {}) =>
    current().executeAsync(
      `const [command, args, done] = arguments;
       window.pdvHost.invoke(command, args).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: String(error) }));`,
      command,
      args,
    );

  // The same, giving the command's value and throwing its failure.
  const invoke = async (command, args = {}) => {
    const answer = await hostCommand(command, args);
    if (!answer.ok) throw new Error(`${command}: ${answer.error}`);
    return answer.value;
  };

  // A real click on a button found by its text inside `within`: the page gives
  // buttons no ids, so the button is marked first and then clicked.
  // A disabled button takes no click, so this waits (up to WAIT.control) for
  // the page to enable it: an operation may still be finishing.
  const clickButton = async (text, within = 'body') => {
    const markButton = () =>
      current().execute(
        `const [text, scope] = arguments;
         const root = document.querySelector(scope);
         const button = root && [...root.querySelectorAll('button')].find((node) => node.textContent.trim() === text && !node.disabled);
         if (!button) return false;
         document.querySelectorAll('[data-e2e-target]').forEach((node) => node.removeAttribute('data-e2e-target'));
         button.setAttribute('data-e2e-target', '');
         return true;`,
        text,
        within,
      );
    const marked = await until(markButton, { every: 100 });
    assert.ok(marked, `no enabled button "${text}" in ${within}`);
    await current().click('[data-e2e-target]');
  };

  // The notice bar sits between the view bar and the view, and leaves 3 s after
  // its notice: a click aimed while it is up lands lower once it has gone. A
  // click on the counter's own screen (not on a dialog above it) waits for the
  // screen to stand still, with no notice bar.
  const untilNoNotice = async () => {
    const gone = await until(async () => !(await current().exists('.pos-notice')));
    assert.ok(gone, `the notice bar stays: ${JSON.stringify(await current().text('.pos-notice'))}`);
  };
  const clickOnCounter = async (text, within) => {
    await untilNoNotice();
    await clickButton(text, within);
  };
  const clickOnCounterAt = async (css) => {
    await untilNoNotice();
    await current().click(css);
  };

  // A field's text replaced as the cashier replaces it, by keys only: Control+A
  // selects what it holds and the new text is typed over the selection, so the
  // page hears every change. (The driver's own clear sets the value behind the
  // page's back: a redraw before the first key puts the old text back, and the
  // new text lands after it.) The driver lets Control go when the call ends, so
  // the text goes in a call of its own.
  const retype = async (css, text) => {
    await current().type(css, '\uE009a');
    await current().type(css, text);
    const shown = () => current().execute('return document.querySelector(arguments[0]).value;', css);
    const typed = await until(async () => (await shown()) === text);
    assert.ok(typed, `${css} shows ${JSON.stringify(await shown())} after typing ${JSON.stringify(text)} over it`);
  };

  // A click on the option of a list that has `value`, once the list offers it
  // (its options may come with an answer of the ERP).
  const choose = async (select, value) => {
    const option = `${select} option[value="${value}"]`;
    assert.ok(await until(() => current().exists(option)), `no option ${value} in ${select}`);
    await current().click(option);
  };

  // A scanner types the code's characters in a burst on the keyboard and ends it with Enter.
  const scan = async (code) => typeOnKeyboard(current().display, `${code}\r`);

  // The sign-in form filled with the operator and the fake ERP's address, and sent.
  const signIn = async (erp) => {
    await current().type('input[name="email"]', OPERATOR.email);
    await current().type('input[name="password"]', OPERATOR.password);
    await current().type('input[name="apiBaseUrl"]', erp.baseUrl, { clear: true });
    await current().click('.access-panel button[type="submit"]');
  };

  // The seeded company, unit and terminal chosen on the activation screen, and the terminal activated.
  const activate = async () => {
    await choose('.setup-steps label:nth-child(1) select', COMPANY_ID);
    await choose('.setup-steps label:nth-child(2) select', BUSINESS_UNIT_ID);
    await choose('.setup-steps label:nth-child(3) select', TERMINAL_ID);
    await until(() => current().execute('return !document.querySelector(".activate-button").disabled'));
    await current().click('.activate-button');
  };

  // From the sign-in form to the workspace of a bound terminal.
  const signInAndActivate = async (erp) => {
    await signIn(erp);
    await until(() => current().exists('.setup-steps'), { timeout: WAIT.screen });
    await activate();
    await until(() => current().exists('.terminal-shell .pos-workspace'), { timeout: WAIT.screen });
  };

  // The cash screen (F4) with the seeded warehouse and the change fund filled
  // in, left for the journey to confirm.
  const fillCashOpening = async (amount) => {
    await current().press(KEY.F4);
    await until(() => current().exists('select[name="warehouseId"] option[value="warehouse-1"]'));
    await choose('select[name="warehouseId"]', 'warehouse-1');
    await current().type('input[name="amount"]', amount, { clear: true });
  };

  // The stored configuration changed by `changes` before the page boots with
  // it: saved from the sign-in form, and `program` started again on it.
  const restartConfigured = async (program, changes) => {
    await untilText(current(), 'Entrar no terminal', { timeout: WAIT.screen });
    const { configuration } = await invoke('bootstrap');
    await invoke('save_terminal_configuration', { configuration: { ...configuration, ...changes } });
    await program.restart();
    await untilText(current(), 'Entrar no terminal', { timeout: WAIT.screen });
  };

  // The ERP out of reach, and F9 asking the page to look again, until the
  // header says the terminal works offline.
  const goOffline = async (erp) => {
    erp.fail('unreachable');
    await current().press(KEY.F9);
    await untilText(current(), 'Modo offline', { css: '.terminal-header', timeout: WAIT.screen });
  };

  return {
    hostCommand,
    invoke,
    clickButton,
    untilNoNotice,
    clickOnCounter,
    clickOnCounterAt,
    retype,
    choose,
    scan,
    signIn,
    activate,
    signInAndActivate,
    fillCashOpening,
    restartConfigured,
    goOffline,
  };
}

// The fake ERP in this process, selling `products` beside its seed's, with the
// cash session `openCash` (its id) already open when one is named.
export async function startSeededErp({ products = [], openCash } = {}) {
  const erp = await startErp();
  erp.state.products.push(...products);
  if (openCash) erp.state.cashSessions.push(openCashSession(openCash));
  return erp;
}

// Ends what a journey started: the program, then the fake ERP, then the
// display. Each step runs even when one before it fails, so nothing is left
// running; a program that will not close is told to `closeFailed`, which by
// default reports it and lets the journey's own verdict stand.
export async function closeJourney({ program, erp, screen }, { closeFailed = reportCloseFailure } = {}) {
  try {
    await program?.close();
  } catch (error) {
    closeFailed(error);
  } finally {
    await erp?.close();
    screen.stop();
  }
}

function reportCloseFailure(error) {
  console.error(`closing the program: ${error.message}`);
}

// A product the ERP sells by the unit at one price, found by its barcode.
export function unitProduct({ id, name, sku, barcode, price }) {
  return {
    id,
    name,
    sku,
    barcodes: [{ code: barcode }],
    variants: [],
    suggestedPrice: price,
    offlinePrice: price,
    baseUnitId: 'unit-un',
    allowPosPriceOverride: false,
  };
}

// The text of every job the private CUPS server under `cupsRoot` keeps a copy of.
export function keptCopiesIn(cupsRoot) {
  const spool = join(cupsRoot, 'spool');
  return readdirSync(spool)
    .filter((name) => /^d\d+-\d+$/.test(name))
    .map((name) => readFileSync(join(spool, name), 'utf8'));
}
