#!/usr/bin/env node
// A large catalogue in the real window: the program's automation build (with
// its real page) on a virtual display, the fake ERP on 127.0.0.1 serving the
// benchmarks' sample snapshot (100 000 products, 38 MB) or a 5-product one of
// the same shape, against the host's own save of the same text in the same
// run. Prints bench/run's lines:
//   1. the start to the sign-in screen with the snapshot stored, against none;
//   2. the activation of a terminal, and an online start with a stored session,
//      to the sale screen, beyond the same with 5 products, against the
//      host's own save of the text;
//   3. get_sync_snapshot in the page against JSON.parse of the same text in the
//      same page, and save_sync_snapshot from the page against the host's save;
//   4. get_sync_status and append_local_log in a loop in the page while the
//      page saves and while it refreshes from the ERP;
//   5. the longest main-thread block, time without a frame and key typed into
//      the search field to its frame, while the page refreshes the snapshot
//      (every 5 minutes on the sale screen: the benchmark rests there until the
//      page's own refresh comes) and while it rests there;
//   6. the resident memory of the program and of its page's process.
// Starts are taken in turns, the two sides alternating which goes first; a
// figure over rounds is their median, printed with their spread (min-max).
// Keys are real key events on the display, each timed from its sending.
// The GL renderer the windows ran on is printed with the figures.
// With "loaded" every core is kept busy by stress-ng for the whole run (the
// host's own save included), and the figures' names end in "/loaded".
// PDV_CATALOGUE_WINDOW_REFRESH=0 leaves out 4 and 5 while the page refreshes
// and rests (a 5-minute wait); the counter benchmark measures the refresh too.
//
// usage: node bench/catalogue/bench_catalogue_window.mjs <automation program>
//          <bench_sample_snapshot> <bench_host_snapshot_save> [products] [rounds] [quiet|loaded]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { createSeed, snapshotOf } from '../../web/test/fake-erp/seed.mjs';
import { startLoad } from '../support/machineLoad.mjs';
import { rendererIn, renderersText } from '../support/renderer.mjs';
import { spreadOf, spreadText } from '../support/rounds.mjs';
import { loadWindowHarness, skipRun, skipUnlessWindowCanRun } from '../support/windowRun.mjs';
import { cpuTicks, processStartEpochMs } from './programClock.mjs';
import {
  calmFor,
  clearRecords,
  clickedAt,
  installProbes,
  promptSince,
  readRecords,
  runInPage,
  shownAt,
  startLoops,
  stopLoops,
  watchClick,
  watchShown,
} from './windowProbes.mjs';

const [program, samplePrinter, hostSaver, productsText = '100000', roundsText = '5', mode = 'quiet'] = process.argv.slice(2);
const { BUSINESS_UNIT_ID, COMPANY_ID, OPERATOR, TENANT_ID, TERMINAL_ID, WAIT, freshHome, keyboardTypist, openProgram, programPid, startDisplay, startErp, typeOnKeyboard, until, untilText, journeySteps, residentKib, webProcessOf } =
  await loadWindowHarness(program, 'pdv-catalogue-window-screenshots');

if (!program || !samplePrinter || !hostSaver) {
  console.error('usage: bench_catalogue_window.mjs <automation program> <bench_sample_snapshot> <bench_host_snapshot_save> [products] [rounds]');
  process.exit(2);
}
const PRODUCTS = Number(productsText);
const ROUNDS = Number(roundsText);
const LOADED = mode === 'loaded';
const STEP = LOADED ? 'catalogue_window_loaded' : 'catalogue_window';
const WITH_REFRESH = process.env.PDV_CATALOGUE_WINDOW_REFRESH !== '0';
const SMALL = 5;
const skip = (why) => skipRun(STEP, why);
skipUnlessWindowCanRun(STEP, { built: [program, samplePrinter, hostSaver], loaded: LOADED, keyboardTypist });

const SIGN_IN = { text: 'Entrar no terminal' };
const SALE_SCREEN = { css: '.pos-workspace #pos-search' };
const ACTIVATE = 'Ativar este terminal';
const BOOTSTRAP_PATH = `/sync/bootstrap/${TERMINAL_ID}`;
const REFRESH_LIMIT_MS = 420_000; // the page refreshes 5 minutes after its last save
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Statistics and the printed lines.
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, share) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
};
const largest = (values) => values.reduce((most, value) => Math.max(most, value), 0);
const number = (value) =>
  !Number.isFinite(value) ? String(value) : value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2);
const lines = [];
const figure = (name, value, unit, base) => {
  lines.push(`${name}: ${number(value)} ${unit} (ratio ${number(value / base)} against baseline)`);
  return value / base;
};
// A figure over rounds: its median, with the rounds' spread in its unit.
const roundsFigure = (name, values, unit, base) => {
  const spread = spreadOf(values);
  lines.push(`${name}: ${number(spread.median)} ${unit} ${spreadText(spread)} (ratio ${number(spread.median / base)} against baseline)`);
  return spread.median / base;
};
// The renderer each window said it ran on.
const renderers = [];
const goals = [];
const goal = (text, met, detail) => goals.push({ text: `${text}${LOADED ? ' (loaded)' : ''}`, met, detail });
const note = (text) => console.error(`# ${text}`);

// The sample snapshot as the fake ERP's terminal would get it: the sample's
// catalogue, customers and users under the seed's tenant, company, unit and
// terminal, with the seed's context (the page checks the terminal record) and
// a fresh generation time.
function sampleFor(folder, products) {
  const file = join(folder, `sample-${products}.json`);
  const printed = spawnSync(samplePrinter, [file, String(products)], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (printed.status !== 0) throw new Error(`${samplePrinter} failed`);
  const snapshot = JSON.parse(readFileSync(file, 'utf8'));
  Object.assign(snapshot, {
    terminalId: TERMINAL_ID,
    tenantId: TENANT_ID,
    companyId: COMPANY_ID,
    businessUnitId: BUSINESS_UNIT_ID,
    generatedAt: new Date().toISOString(),
    context: snapshotOf(createSeed(), TERMINAL_ID).context,
  });
  for (const row of snapshot.inventory) row.warehouseId = 'warehouse-1';
  const text = JSON.stringify(snapshot);
  writeFileSync(file, text);
  return { file, text, products };
}

// The host's own save of the text: medians of the first save into a new
// store and of a save over the same text (each to its answer), and of the
// clearing of the replaced rows after the answer.
function hostSave(file) {
  const run = spawnSync(hostSaver, [file, TERMINAL_ID, String(ROUNDS)], { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (run.status !== 0) throw new Error(`${hostSaver} failed: ${run.stderr}`);
  const times = JSON.parse(run.stdout.trim().split('\n').at(-1));
  return { first: median(times.first), replace: median(times.replace), clear: median(times.clear) };
}

// Waits until the host has finished what a save leaves for after its answer
// (the replaced snapshot's rows cleared in steps): the program then uses
// next to no CPU for a whole second. A save timed, or a program ended, before
// that would count that work too: the next save waits for it, and a start
// after an ended one clears what it left.
async function hostIdle(pid) {
  let last = cpuTicks(pid);
  await until(
    async () => {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const now = cpuTicks(pid);
      const idle = now - last <= 5;
      last = now;
      return idle;
    },
    { timeout: 120_000, every: 0 },
  );
}

// The program now open, if any: a failure's report looks at it, and the
// end of the run closes it.
let open = null;
let crashes = 0;

async function closeOpen() {
  if (open === null) return;
  const closing = open;
  open = null;
  await closing.close().catch(() => {});
}

// Runs `work` and, when the program ended under it (a crash: its last words
// are in the driver's log), says so and runs it again, up to three times.
async function attempt(label, work) {
  for (let tries = 1; ; tries++) {
    try {
      return await work();
    } catch (error) {
      const crashed = open !== null && programPid(open.driver.driverPid, program) === null;
      if (open !== null) {
        const lastWords = open.driver.log().trim().split('\n').slice(-3).join(' | ');
        note(crashed ? `the program ended during ${label}; its last words: ${lastWords}` : `the program still runs; the driver's log ends: ${lastWords}`);
        await open.session.screenshot('catalogue-window-failure').then((file) => note(`the window: ${file}`), () => {});
      }
      await closeOpen();
      if (!crashed || tries >= 3) throw error;
      crashes += 1;
      note(`${label} again`);
    }
  }
}

// The program on `home` started through its own driver, timed from its
// process's start to the frame that shows `screen`.
async function timedStart(home, screen) {
  open = await openProgram(display.display, program, { home });
  const pid = programPid(open.driver.driverPid, program);
  const startedAt = processStartEpochMs(pid);
  const session = open.session;
  await watchShown(session, screen);
  const shown = await until(() => shownAt(session), { timeout: WAIT.screen * 2, every: 50 });
  if (!shown) throw new Error(`${screen.text ?? screen.css} never showed; the page shows ${JSON.stringify(await session.text())}`);
  renderers.push(rendererIn(open.driver.log()));
  if (shown.already) note(`${screen.text ?? screen.css} was already shown when the watch began: the start is counted to then`);
  return { session, pid, ms: shown.at - startedAt };
}

// Resident memory of the program and its page's process once the page's
// main thread has been free for 2 s.
async function memoryWhenCalm(session, pid) {
  await installProbes(session);
  await until(() => calmFor(session, 2000), { timeout: WAIT.screen, every: 250 });
  const web = await webProcessOf(pid, { timeout: 5000 });
  return { programKib: residentKib(pid), webKib: web ? residentKib(web) : null };
}

// A new terminal signed in and activated, timed from the click on
// "Ativar este terminal" to the frame that shows the sale screen.
async function timedActivation(erp, home) {
  // The ERP lets the new terminal take the seeded one from the last device that took it.
  for (const unit of erp.state.businessUnits) for (const terminal of unit.terminals) terminal.deviceId = null;
  open = await openProgram(display.display, program, { home });
  const pid = programPid(open.driver.driverPid, program);
  const session = open.session;
  const steps = journeySteps(() => session);
  await untilText(session, SIGN_IN.text, { timeout: WAIT.screen });
  await steps.signIn(erp);
  await until(() => session.exists('.setup-steps'), { timeout: WAIT.screen });
  await steps.choose('.setup-steps label:nth-child(1) select', COMPANY_ID);
  await steps.choose('.setup-steps label:nth-child(2) select', BUSINESS_UNIT_ID);
  await steps.choose('.setup-steps label:nth-child(3) select', TERMINAL_ID);
  await watchClick(session, ACTIVATE);
  await watchShown(session, SALE_SCREEN);
  await steps.clickButton(ACTIVATE);
  const shown = await until(() => shownAt(session), { timeout: 600_000, every: 100 });
  if (!shown) throw new Error(`the activation never reached the sale screen; the page shows ${JSON.stringify(await session.text())}`);
  const clicked = await clickedAt(session);
  renderers.push(rendererIn(open.driver.log()));
  return { session, pid, ms: shown.at - clicked, shownAt: shown.at };
}

// Keys on the display: one "a" into the search field (giving when it was
// sent, epoch milliseconds), or the field emptied.
const typeKey = () => typeOnKeyboard(display.display, 'a')[0];
const emptyField = () =>
  spawnSync('xdotool', ['key', '--delay', '0', 'ctrl+a', 'BackSpace'], { env: { ...process.env, DISPLAY: display.display } });

// Types one key every `everyMs` until `done()` holds (checked between keys);
// gives the epoch milliseconds of each key typed.
async function typeUntil(done, everyMs, limitMs) {
  const typed = [];
  const end = Date.now() + limitMs;
  while (!(await done()) && Date.now() < end) {
    typed.push(typeKey());
    if (typed.length % 20 === 0) emptyField();
    await sleep(everyMs);
  }
  return typed;
}

// What the probes saw between `from` and `to` (epoch milliseconds).
function windowOf(records, from, to) {
  const inside = (rows) => rows.filter(([at]) => at >= from && at <= to).map(([, value]) => value);
  const calls = Object.fromEntries(Object.entries(records.calls).map(([name, rows]) => [name, inside(rows)]));
  return {
    block: largest(inside(records.late)),
    blocksOver100: inside(records.late).filter((late) => late > 100).length,
    noFrame: largest(inside(records.gaps)),
    keys: inside(records.keys),
    drawnAt: records.keys.filter(([at]) => at >= from && at <= to).map(([, , drawn]) => drawn),
    calls,
  };
}

// From each key typed on the display (epoch milliseconds, as this process
// handed it to the display) to the frame that drew it, the keys paired in
// order; empty when some key was never drawn, so no pairing holds.
function typedToDrawn(typed, drawnAt) {
  if (typed.length !== drawnAt.length) return [];
  const drawn = [...drawnAt].sort((a, b) => a - b);
  return typed.map((at, i) => drawn[i] - at);
}

const callFigures = (calls, name) => ({
  p99: percentile(calls[name] ?? [], 0.99),
  max: largest(calls[name] ?? []),
  n: (calls[name] ?? []).length,
});

// Runs the two short commands in a loop while `work` runs, and on until the
// store answers promptly again (ten get_sync_status in a row under 50 ms:
// the rows a save replaced are deleted after its answer); gives the calls
// between the start and that point.
async function loopsDuring(session, work) {
  await clearRecords(session);
  await startLoops(session);
  const from = Date.now();
  const result = await work();
  const answeredAt = Date.now();
  await until(() => promptSince(session, answeredAt, 10, 50), { timeout: 30_000, every: 250 });
  await stopLoops(session);
  const records = await readRecords(session);
  if (records.callErrors.length > 0) note(`commands refused in the loop: ${records.callErrors.join('; ')}`);
  return { result, window: windowOf(records, from, Date.now()) };
}

// The sync loop's pause between ticks and the age at which it refreshes the
// snapshot, as the page has them.
const syncLoopConstant = (constant, fallback) => {
  const source = readFileSync(new URL('../../web/shell/syncLoop.ts', import.meta.url), 'utf8');
  const found = new RegExp(`${constant}\\s*=\\s*([\\d_]+)`).exec(source);
  return found ? Number(found[1].replaceAll('_', '')) : fallback;
};
const SYNC_LOOP_DELAY_MS = syncLoopConstant('SYNC_LOOP_DELAY_MS', 5000);
const SNAPSHOT_MAX_AGE_MS = syncLoopConstant('SNAPSHOT_MAX_AGE_MS', 300_000);

// An outbox event that marks a moment; the fake ERP takes any event.
const markerEvent = (eventId) => {
  const now = new Date().toISOString();
  return {
    eventId,
    aggregateId: eventId,
    aggregateType: 'BENCH',
    eventType: 'BENCH_MARK',
    payload: {},
    tenantId: TENANT_ID,
    companyId: COMPANY_ID,
    businessUnitId: BUSINESS_UNIT_ID,
    terminalId: TERMINAL_ID,
    userId: 'user-1',
    deviceId: 'bench',
    occurredAt: now,
    createdAt: now,
    idempotencyKey: eventId,
  };
};

// The first moment from `from` at which ten get_sync_status in a row
// answered under 50 ms: the store is free again.
function promptAgain(records, from) {
  const calls = (records.calls.get_sync_status ?? []).filter(([at]) => at >= from);
  for (let i = 0; i + 10 <= calls.length; i++) {
    if (calls.slice(i, i + 10).every(([, ms]) => ms < 50)) return calls[i + 9][0];
  }
  return calls.at(-1)?.[0] ?? from;
}

const display = await startDisplay();
if (display == null) skip('no virtual display could start');
const folder = mkdtempSync(join(tmpdir(), 'pdv-catalogue-window-'));
const erps = [];
const homes = [];
const newHome = () => {
  const home = freshHome();
  homes.push(home);
  return home;
};
const began = Date.now();
const stopLoad = LOADED ? startLoad() : async () => {};
let failure = null;
const figures = {};
try {
  // The first start creates the database of the side with none (not
  // counted), and shows whether the program has its page at all.
  const none = newHome();
  const probe = await timedStart(none, SIGN_IN).catch((error) => error);
  if (probe instanceof Error) {
    await closeOpen();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
    display.stop();
    skip(`the program shows no sign-in screen, so its page is missing or broken: ${probe.message}`);
  }
  await closeOpen();

  note(`writing the ${PRODUCTS}-product and ${SMALL}-product sample snapshots ...`);
  const big = sampleFor(folder, PRODUCTS);
  const small = sampleFor(folder, SMALL);
  note(`the host's own save of the ${(big.text.length / 1048576).toFixed(1)} MB text, ${ROUNDS} rounds ...`);
  const host = hostSave(big.file);
  figures.host = host;
  note(`host save: first ${host.first.toFixed(0)} ms, over itself ${host.replace.toFixed(0)} ms, its clearing after the answer ${host.clear.toFixed(0)} ms`);

  // One stand-in ERP per catalogue, so each side's terminal stays bound to its own device.
  const erpBig = await startErp();
  const erpSmall = await startErp();
  erps.push(erpBig, erpSmall);
  erpBig.setSnapshotText(big.text);
  erpSmall.setSnapshotText(small.text);

  // --- 3 and 4: get and save from the page, on a new terminal's sign-in
  // screen; its store keeps the snapshot for 1.
  note('the page reads and saves the snapshot ...');
  let stored = null;
  figures.page = await attempt('the reads and saves from the page', async () => {
    stored = newHome();
    const { session } = await timedStart(stored, SIGN_IN);
    await installProbes(session);
    const login = await fetch(`${erpBig.baseUrl}/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(OPERATOR),
    }).then((answer) => answer.json());
    const fetched = await runInPage(session, until, 'fetchText', `${erpBig.baseUrl}${BOOTSTRAP_PATH}`, login.accessToken);
    if (fetched.length !== big.text.length) throw new Error(`the page fetched ${fetched.length} characters, not ${big.text.length}`);
    const pid = programPid(open.driver.driverPid, program);
    await runInPage(session, until, 'save', TERMINAL_ID); // the first save, not counted
    await hostIdle(pid);
    const gets = [];
    const parses = [];
    for (let round = 0; round < ROUNDS; round++) {
      for (const side of round % 2 === 0 ? ['get', 'parse'] : ['parse', 'get']) {
        if (side === 'get') {
          const got = await runInPage(session, until, 'getSnapshot');
          if (got.length !== big.text.length) throw new Error(`get_sync_snapshot gave ${got.kind} of length ${got.length}`);
          gets.push(got.ms);
        } else {
          parses.push((await runInPage(session, until, 'parse')).ms);
        }
      }
    }
    const saves = [];
    for (let round = 0; round < ROUNDS; round++) {
      saves.push((await runInPage(session, until, 'save', TERMINAL_ID)).ms);
      await hostIdle(pid);
    }
    const saving = await loopsDuring(session, () => runInPage(session, until, 'save', TERMINAL_ID));
    await hostIdle(pid);
    await closeOpen();
    return { get: median(gets), parse: median(parses), save: median(saves), saving: saving.window };
  });

  // --- 1 and 6: starts to the sign-in screen, snapshot stored or none, in turns.
  note('starts to the sign-in screen ...');
  const starts = { stored: [], none: [] };
  const signInMemory = { stored: [], none: [] };
  await attempt('the first start with the snapshot stored', async () => {
    await timedStart(stored, SIGN_IN); // its first read; not counted
    await closeOpen();
  });
  for (let round = 0; round < ROUNDS; round++) {
    for (const side of round % 2 === 0 ? ['stored', 'none'] : ['none', 'stored']) {
      await attempt(`a start to the sign-in screen (${side})`, async () => {
        const start = await timedStart(side === 'stored' ? stored : none, SIGN_IN);
        const memory = await memoryWhenCalm(start.session, start.pid);
        await closeOpen();
        starts[side].push(start.ms);
        signInMemory[side].push(memory);
      });
    }
  }
  Object.assign(figures, { starts, signInMemory });

  // --- 2 and 6: activations in turns; the last big one stays for 5.
  note('activations ...');
  const activations = { big: [], small: [] };
  const saleMemory = { big: [], small: [] };
  const kept = {};
  let baseline = null;
  let lastSavedAt = null;
  for (let round = 0; round < ROUNDS; round++) {
    // The last round ends on the big side, whose terminal then stays for 5.
    const order = round % 2 === 0 || round === ROUNDS - 1 ? ['small', 'big'] : ['big', 'small'];
    for (const side of order) {
      const last = round === ROUNDS - 1;
      await attempt(`an activation (${side})`, async () => {
        const home = newHome();
        const activation = await timedActivation(side === 'big' ? erpBig : erpSmall, home);
        const memory = await memoryWhenCalm(activation.session, activation.pid);
        if (last && side === 'small') baseline = await restBaseline(activation.session);
        activations[side].push(activation.ms);
        saleMemory[side].push(memory);
        kept[side] = home;
        lastSavedAt = activation.shownAt; // the page saved the snapshot just before it showed the sale screen
        note(`activation (${side}): ${activation.ms.toFixed(0)} ms`);
        await hostIdle(activation.pid);
        if (!(last && side === 'big')) await closeOpen();
      });
    }
  }
  Object.assign(figures, { activations, saleMemory, baseline });

  // --- 5 and 4: rest on the sale screen with the big catalogue until the
  // page's own refresh, then the refresh itself.
  if (WITH_REFRESH) note('resting on the sale screen until the page refreshes the snapshot (5 minutes after its save) ...');
  else note('the rest and the refresh are left out');
  if (WITH_REFRESH) try {
    Object.assign(figures, await restAndRefresh(open.session, erpBig, lastSavedAt));
  } catch (error) {
    note(`the rest and refresh were not measured: ${error.message}`);
    if (open !== null && programPid(open.driver.driverPid, program) === null) {
      crashes += 1;
      note(`the program ended; its last words: ${open.driver.log().trim().split('\n').slice(-3).join(' | ')}`);
    }
  }
  await closeOpen();

  // --- 2: online starts with a stored session to the sale screen, in turns.
  note('online starts with a stored session ...');
  const online = { big: [], small: [] };
  for (let round = 0; round < ROUNDS; round++) {
    for (const side of round % 2 === 0 ? ['small', 'big'] : ['big', 'small']) {
      await attempt(`an online start (${side})`, async () => {
        const start = await timedStart(kept[side], SALE_SCREEN);
        await hostIdle(start.pid);
        await closeOpen();
        online[side].push(start.ms);
        note(`online start (${side}): ${start.ms.toFixed(0)} ms`);
      });
    }
  }
  figures.online = online;
} catch (error) {
  failure = error;
} finally {
  await closeOpen();
  for (const erp of erps) await erp.close();
  display.stop();
  await stopLoad();
  for (const home of homes) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  rmSync(folder, { recursive: true, force: true });
}

if (failure) {
  console.log(`${STEP}: failed: ${failure.message}`);
  console.error(failure.stack);
  process.exit(1);
}
printFigures(figures);
note(`the run took ${((Date.now() - began) / 60000).toFixed(1)} min`);
// A page process or driver that outlived its session must not hold the run open.
process.exit(0);

// The baseline of 4 and 5: the small catalogue's sale screen at rest for
// 20 s, keys typed, the commands looped.
async function restBaseline(session) {
  await session.click('#pos-search');
  await clearRecords(session);
  await startLoops(session);
  const from = Date.now();
  const typed = await typeUntil(() => Date.now() - from > 20_000, 250, 30_000);
  await stopLoops(session);
  emptyField();
  await until(() => calmFor(session, 1000), { timeout: WAIT.control, every: 250 });
  return { ...windowOf(await readRecords(session), from, Date.now()), typed };
}

// Keys typed once a second on the sale screen while the page rests; from
// shortly before its refresh is due, keys four times a second and the short
// commands looped, until the page's tick with the refresh has ended. The rest
// ends where the loops begin.
async function restAndRefresh(session, erp, savedAt) {
  const asked = () => erp.requestsTo('GET', BOOTSTRAP_PATH);
  const before = asked().length;
  const dueAt = savedAt + SNAPSHOT_MAX_AGE_MS - 15_000;
  await session.click('#pos-search');
  await clearRecords(session);
  const restFrom = Date.now();
  const typed = [];
  let loopsFrom = null;
  let askedAt = null;
  let marker = null;
  let enqueued = null;
  const pushedAt = () =>
    erp.requestsTo('POST', '/sync/events').find((request) => request.json?.events?.some((event) => event.eventId === marker))?.receivedAt;
  for (;;) {
    if (askedAt === null && asked().length > before) {
      askedAt = asked()[before].receivedAt;
      note('the page refreshes ...');
      // The refresh's end is seen from outside: an event put in the outbox
      // now (this tick has pushed already) goes to the ERP with the next
      // tick, which starts SYNC_LOOP_DELAY_MS after this one has ended. Not
      // waited for here: the keys go on meanwhile.
      marker = `bench-refresh-${askedAt}`;
      enqueued = journeySteps(() => session).invoke('enqueue_sync_event', { event: markerEvent(marker) }).catch((error) => error);
    }
    if (loopsFrom === null && (askedAt !== null || Date.now() >= dueAt)) {
      loopsFrom = Date.now();
      await startLoops(session);
    }
    if (marker !== null && pushedAt() !== undefined) break;
    if (askedAt === null && Date.now() - restFrom > REFRESH_LIMIT_MS) break;
    if (askedAt !== null && Date.now() - askedAt > 600_000) throw new Error("the page's refresh never ended: its next tick never came");
    typed.push(typeKey());
    if (typed.length % 20 === 0) emptyField();
    await sleep(loopsFrom === null ? 1000 : 250);
  }
  await stopLoops(session);
  emptyField();
  await until(() => calmFor(session, 1000), { timeout: WAIT.control, every: 250 });
  const records = await readRecords(session);
  if (records.callErrors.length > 0) note(`commands refused in the loop: ${records.callErrors.join('; ')}`);
  const restTo = loopsFrom ?? Date.now();
  const rest = { ...windowOf(records, restFrom, restTo), typed: typed.filter((at) => at < restTo), ms: restTo - restFrom };
  if (askedAt === null) {
    note(`the page did not refresh the snapshot within ${REFRESH_LIMIT_MS / 1000} s on the sale screen`);
    return { rest };
  }
  const failedEnqueue = await enqueued;
  if (failedEnqueue instanceof Error) throw failedEnqueue;
  if (asked().length > before + 1) note('the refresh failed and the page asked for the snapshot again');
  const tickEnd = pushedAt() - SYNC_LOOP_DELAY_MS;
  note(`the refresh took ${((tickEnd - askedAt) / 1000).toFixed(1)} s from the page's request to its tick's end`);
  return {
    rest,
    // Drawing and keys through the whole stay; the commands until the store answers promptly again.
    refresh: {
      ...windowOf(records, askedAt, pushedAt()),
      calls: windowOf(records, askedAt, promptAgain(records, tickEnd)).calls,
      typed: typed.filter((at) => at >= askedAt && at <= pushedAt()),
      ms: tickEnd - askedAt,
    },
  };
}

function printFigures({ host, page, starts, signInMemory, activations, saleMemory, baseline, rest = null, refresh = null, online }) {
  const name = (what) => `catalogue_window/${what}/products:${PRODUCTS}${LOADED ? '/loaded' : ''}`;
  const startRatio = roundsFigure(name('start_to_sign_in'), starts.stored, 'ms', median(starts.none));
  roundsFigure(name('start_to_sign_in_none'), starts.none, 'ms', median(starts.none));
  goal(`start to the sign-in screen with ${PRODUCTS} products stored within 1.25x of none`, startRatio <= 1.25, `${number(startRatio)}x`);

  lines.push(`${name('host_save_first')}: ${number(host.first)} ms median (ratio 1.00 against baseline)`);
  lines.push(`${name('host_save_over_stored')}: ${number(host.replace)} ms median (ratio 1.00 against baseline)`);
  lines.push(`${name('host_save_clearing_after_answer')}: ${number(host.clear)} ms median (ratio ${number(host.clear / host.replace)} against baseline)`);
  const activationRatio = figure(name('activation_beyond_5'), median(activations.big) - median(activations.small), 'ms median', host.first);
  roundsFigure(name('activation'), activations.big, 'ms', median(activations.small));
  roundsFigure(name(`activation_${SMALL}_products`), activations.small, 'ms', median(activations.small));
  goal(`activation beyond ${SMALL} products within 1.3x of the host's own first save`, activationRatio <= 1.3, `${number(activationRatio)}x, host first save ${number(host.first)} ms`);
  const onlineRatio = figure(name('online_start_beyond_5'), median(online.big) - median(online.small), 'ms median', host.replace);
  roundsFigure(name('online_start'), online.big, 'ms', median(online.small));
  roundsFigure(name(`online_start_${SMALL}_products`), online.small, 'ms', median(online.small));
  goal(`online start to the sale screen beyond ${SMALL} products within 1.3x of the host's own save over a stored snapshot`, onlineRatio <= 1.3, `${number(onlineRatio)}x, host save ${number(host.replace)} ms`);

  const getRatio = figure(name('get_sync_snapshot_in_page'), page.get, 'ms median', page.parse);
  goal('get_sync_snapshot in the page within 1.5x JSON.parse of the same text', getRatio <= 1.5, `${number(getRatio)}x, JSON.parse ${number(page.parse)} ms`);
  const saveRatio = figure(name('save_sync_snapshot_from_page'), page.save, 'ms median', host.replace);
  goal("save_sync_snapshot from the page within 1.3x of the host's own save", saveRatio <= 1.3, `${number(saveRatio)}x, host save ${number(host.replace)} ms`);

  const commandGoal = (label, window) => {
    const text = `get_sync_status and append_local_log ${label}: p99 within 50 ms`;
    if (window === null) {
      goal(text, false, 'not measured');
      return;
    }
    const details = [];
    let met = true;
    for (const command of ['get_sync_status', 'append_local_log']) {
      const measured = callFigures(window.calls, command);
      const base = callFigures(baseline.calls, command);
      const slug = label.replaceAll(' ', '_');
      figure(name(`${command}_p99_${slug}`), measured.p99, `ms p99 of ${measured.n}`, base.p99);
      figure(name(`${command}_max_${slug}`), measured.max, 'ms max', base.max);
      met &&= measured.n > 0 && measured.p99 <= 50;
      details.push(`${command} p99 ${number(measured.p99)} ms, max ${number(measured.max)} ms, n ${measured.n}`);
    }
    goal(text, met, details.join('; '));
  };
  commandGoal('while the page saves', page.saving);
  if (WITH_REFRESH) commandGoal('while the page refreshes', refresh);
  else lines.push(`${name('refresh_and_rest')}: left out (PDV_CATALOGUE_WINDOW_REFRESH=0)`);

  const windows = WITH_REFRESH
    ? [
        ['refresh', refresh],
        ['rest', rest],
      ]
    : [];
  const drawing = { block: [], noFrame: [], key: [] };
  const met = { block: true, noFrame: true, key: true };
  for (const [label, window] of windows) {
    if (window === null) {
      for (const key of Object.keys(drawing)) drawing[key].push(`${label} not measured`);
      met.block = met.noFrame = met.key = false;
      continue;
    }
    // Below the probes' own thresholds the baseline counts as one timer period and one frame.
    figure(name(`longest_block_${label}`), window.block, 'ms', Math.max(baseline.block, 10));
    figure(name(`longest_without_frame_${label}`), window.noFrame, 'ms', Math.max(baseline.noFrame, 1000 / 60));
    const slowestKey = largest(window.keys);
    figure(name(`key_to_frame_max_${label}`), slowestKey, `ms max of ${window.keys.length}`, largest(baseline.keys));
    lines.push(`${name(`blocks_over_100ms_${label}`)}: ${window.blocksOver100} in ${number(window.ms / 1000)} s (ratio ${number(window.blocksOver100 / Math.max(baseline.blocksOver100, 1))} against baseline)`);
    const lost = window.typed.length - window.keys.length;
    // Not a goal: the same from the moment the key went to the display, which also holds the time before the page took the key.
    const fromDisplay = typedToDrawn(window.typed, window.drawnAt);
    if (fromDisplay.length > 0) {
      figure(name(`key_typed_to_frame_max_${label}`), largest(fromDisplay), `ms max of ${fromDisplay.length}`, Math.max(largest(typedToDrawn(baseline.typed, baseline.drawnAt)), 1));
    }
    drawing.block.push(`${label} ${number(window.block)} ms`);
    drawing.noFrame.push(`${label} ${number(window.noFrame)} ms`);
    // The goal holds from the key's sending, where every key was drawn; else from the page's own stamp.
    const judged = fromDisplay.length > 0 ? largest(fromDisplay) : slowestKey;
    drawing.key.push(`${label} ${number(judged)} ms${fromDisplay.length > 0 ? ' from its sending' : ''}${lost > 0 ? `, ${lost} of ${window.typed.length} keys never drawn` : ''}`);
    met.block &&= window.block <= 100;
    met.noFrame &&= window.noFrame <= 200;
    met.key &&= window.keys.length > 0 && lost <= 0 && judged <= 100;
  }
  if (windows.length > 0) {
    goal('longest main-thread block within 100 ms while the page refreshes and rests', met.block, drawing.block.join(', '));
    goal('longest time without a frame within 200 ms while the page refreshes and rests', met.noFrame, drawing.noFrame.join(', '));
    goal('a key typed into the search field drawn within 100 ms while the page refreshes and rests', met.key, drawing.key.join(', '));
  }

  // Gives the web process's ratio.
  const memoryFigures = (what, sides, bigSide, smallSide) => {
    const ratios = {};
    for (const part of ['programKib', 'webKib']) {
      const of = (side) => sides[side].map((sample) => sample[part]).filter((value) => value != null).map((kib) => kib / 1024);
      ratios[part] = roundsFigure(name(`${part === 'programKib' ? 'program' : 'web_process'}_rss_${what}`), of(bigSide), 'MiB', median(of(smallSide)));
    }
    return ratios.webKib;
  };
  const signInRatio = memoryFigures('at_sign_in_stored_against_none', signInMemory, 'stored', 'none');
  goal(`web process at the sign-in screen with ${PRODUCTS} products stored within 1.3x of none`, signInRatio <= 1.3, `${number(signInRatio)}x`);
  const saleRatio = memoryFigures(`at_sale_screen_against_${SMALL}_products`, saleMemory, 'big', 'small');
  goal(`web process at the sale screen with ${PRODUCTS} products within 1.3x of ${SMALL}`, saleRatio <= 1.3, `${number(saleRatio)}x`);
  // Not a figure with a baseline: how often the program ended under the benchmark and was started again.
  lines.push(`${name('program_crashes')}: ${crashes} crashes`);

  const renderer = renderersText(renderers);
  console.log(`catalogue_window/renderer${LOADED ? '/loaded' : ''}: ${renderer}`);
  for (const line of lines) console.log(line);
  for (const { text, met: reached, detail } of goals) console.log(`goal: ${text}: ${reached ? 'met' : 'MISSED'} (${detail}; ${renderer})`);
  const missed = goals.filter((entry) => !entry.met).map((entry) => entry.text);
  console.log(`summary: ${goals.length - missed.length} of ${goals.length} goals met on ${renderer}${missed.length ? `; missed: ${missed.join('; ')}` : ''}`);
}
