#!/usr/bin/env node
// A large catalogue at the counter, as the cashier meets it: the program's
// automation build with its real page on a virtual display, the fake ERP
// serving its seed's products plus 100 001 named "Produto 000000" to
// "Produto 100000", against the same with 3 of them (5 products in all).
// Everything is measured through the window and its page's DOM. Prints
// bench/run's lines (name: value unit (ratio R against baseline)), one goal
// line per goal and a summary line:
//   1. offline searches with 1, 100, 10 000 and 100 001 hits: Enter to the
//      frame that shows the first hit; the list scrolled page by page and
//      taken to its end (its longest time without a frame, and the time to
//      its last row); the page's longest main-thread block throughout; and a
//      typed code (a scan) to the frame that shows its line in the cart;
//   2. the activation, the page's own refresh of the snapshot (5 minutes
//      after its save) and an online start with the stored session, with
//      100 001 products against 5: the page's longest main-thread block and
//      the slowest key typed into the search field to its frame;
//   3. an offline start: the process's start to the first offline search
//      answered (the stored snapshot read into the catalogue's worker), beyond
//      the same with 5 products, against JSON.parse of the same text in the
//      page (the page's policy starts no worker of the benchmark's own, and
//      the catalogue tells nobody when it is ready, so this is seen from
//      outside);
//   4. the resident memory of the program and of its web process at the sale
//      screen, and the web process's after the broad search.
// The two catalogues run side by side, each on its own display and ERP, so
// their refreshes come in one wait; nothing else of one side is measured
// while the other side works.
//
// With "loaded" every core is kept busy by stress-ng for the whole run, and
// the figures' names end in "/loaded". PDV_COUNTER_REFRESH=0 leaves out the
// refresh and its wait.
//
// usage: node bench/catalogue/bench_catalogue_counter.mjs <automation program> [quiet|loaded]
import { spawnSync } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';

import { largeCatalogue, largeProductBarcode, largeProductName } from '../../web/test/fake-erp/largeCatalogue.mjs';
import { createSeed, openCashSession, snapshotOf } from '../../web/test/fake-erp/seed.mjs';
import { canLoad, startLoad } from '../support/machineLoad.mjs';
import { cpuTicks, processStartEpochMs } from './programClock.mjs';
import {
  calmFor,
  clearRecords,
  clickedAt,
  drawnAt,
  entersSoFar,
  installProbes,
  readRecords,
  runInPage,
  shownAt,
  watchClick,
  watchDrawn,
  watchShown,
} from './windowProbes.mjs';

process.env.PDV_SCREENSHOT_DIR ??= join(tmpdir(), 'pdv-catalogue-counter-screenshots');
const { BUSINESS_UNIT_ID, COMPANY_ID, KEY, OPERATOR, TERMINAL_ID, WAIT, freshHome, openProgram, programPid, startDisplay, startErp, typeOnKeyboard, until, untilText } =
  await import('../../tests/e2e/harness.mjs');
const { journeySteps } = await import('../../tests/e2e/journeySteps.mjs');
const { residentKib, webProcessOf } = await import('../../tests/e2e/webProcess.mjs');

const [program, mode = 'quiet'] = process.argv.slice(2);
if (!program || !['quiet', 'loaded'].includes(mode)) {
  console.error('usage: bench_catalogue_counter.mjs <automation program> [quiet|loaded]');
  process.exit(2);
}
const LOADED = mode === 'loaded';
const step = LOADED ? 'catalogue_counter_loaded' : 'catalogue_counter';
const has = (command) => spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;
const skip = (why) => {
  console.log(`${step}: skipped (${why})`);
  process.exit(0);
};
if (!existsSync(program)) skip(`${program} is not built`);
if (!has('WebKitWebDriver')) skip('WebKitWebDriver is not installed');
if (!has('xdotool')) skip('xdotool, which types the keys on the virtual display, is not installed');
if (LOADED && !canLoad()) skip('stress-ng, which keeps every core busy, is not installed');

const BIG = 100_001;
const SMALL = 3; // with the seed's 2: 5 products
const SEARCHES = [
  { typed: 'Produto 050000', hits: 1, first: 50_000, last: 50_000 },
  { typed: 'Produto 0500', hits: 100, first: 50_000, last: 50_099 },
  { typed: 'Produto 05', hits: 10_000, first: 50_000, last: 59_999 },
  { typed: 'Produto', hits: BIG, first: 0, last: BIG - 1 },
];
const CODES = [77_777, 12_345, 99_000];
const SCROLL_PAGES = 300; // about five seconds of scrolling, a box's height a frame
const KEYS_MS = 10_000; // keys typed after a screen shows, while the page finishes its work
const SALE_SCREEN = { css: '.pos-workspace #pos-search' };
const SIGN_IN_TEXT = 'Entrar no terminal';
const ACTIVATE = 'Ativar este terminal';
const BOOTSTRAP_PATH = `/sync/bootstrap/${TERMINAL_ID}`;
const SNAPSHOT_MAX_AGE_MS = 300_000; // the page refreshes the snapshot this long after its last save
const SYNC_LOOP_DELAY_MS = 5_000; // and its loop ticks this far apart
const REFRESHES_APART_MS = 60_000;
// PDV_COUNTER_REFRESH=0 leaves the refresh out (and its 5-minute wait), for a quick look at the rest.
const WITH_REFRESH = process.env.PDV_COUNTER_REFRESH !== '0';
const GOALS = LOADED
  ? { firstHit: 150, frame: 100, block: 100, code: 100 }
  : { firstHit: 100, frame: 50, block: 50, code: 100 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const note = (text) => console.error(`# ${text}`);

// Figures and goals.
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length === 0 ? NaN : sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const largest = (values) => values.reduce((most, value) => Math.max(most, value), 0);
const number = (value) =>
  !Number.isFinite(value) ? String(value) : value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2);
const lines = [];
const goals = [];
const name = (what) => `catalogue_counter/${what}${LOADED ? '/loaded' : ''}`;
const figure = (what, value, unit, base) => {
  lines.push(`${name(what)}: ${number(value)} ${unit} (ratio ${number(value / base)} against baseline)`);
  return value / base;
};
const goal = (text, met, detail) => goals.push({ text: `${text}${LOADED ? ' (loaded)' : ''}`, met, detail });

// The snapshot text of each side: the seed's snapshot of the terminal with
// its open cash session, and the large catalogue's products after its own.
const CASH_SESSION = 'cash-bench-counter';
function snapshotText(count) {
  const seed = createSeed();
  seed.cashSessions.push(openCashSession(CASH_SESSION));
  seed.products.push(...largeCatalogue(count));
  return JSON.stringify(snapshotOf(seed, TERMINAL_ID));
}

// What the page saw between two epoch milliseconds.
function windowOf(records, from, to) {
  const inside = (rows) => rows.filter(([at]) => at >= from && at <= to).map(([, value]) => value);
  return { block: largest(inside(records.late)), noFrame: largest(inside(records.gaps)), keys: inside(records.keys) };
}

// Waits until the program has used next to no CPU for a whole second.
async function programIdle(pid) {
  let last = cpuTicks(pid);
  await until(
    async () => {
      await sleep(1000);
      const now = cpuTicks(pid);
      const idle = now - last <= 5;
      last = now;
      return idle;
    },
    { timeout: 120_000, every: 0 },
  );
}

// One catalogue's terminal: its display, its ERP, its data folder, and the program when open.
async function sideOf(label, count) {
  const display = await startDisplay();
  if (display == null) throw new Error('no virtual display could start');
  const erp = await startErp();
  erp.state.cashSessions.push(openCashSession(CASH_SESSION));
  const text = snapshotText(count);
  erp.setSnapshotText(text);
  return { label, count, display, erp, text, home: freshHome(), open: null, figures: {} };
}

const sessionOf = (side) => side.open.session;
const pidOf = (side) => programPid(side.open.driver.driverPid, program);
const keyOn = (side, keys) => spawnSync('xdotool', ['key', '--delay', '0', ...keys], { env: { ...process.env, DISPLAY: side.display.display } });
const emptyField = (side) => keyOn(side, ['ctrl+a', 'BackSpace']);

async function closeSide(side) {
  if (side.open === null) return;
  const closing = side.open;
  side.open = null;
  await closing.close().catch((error) => note(`closing the ${side.label} program: ${error.message}`));
}

// Types "a" into the search field every 250 ms for `ms`, then empties it;
// gives when the keys began and ended.
async function keysFor(side, ms) {
  await sessionOf(side).click('#pos-search');
  const from = Date.now();
  let typed = 0;
  while (Date.now() - from < ms) {
    typeOnKeyboard(side.display.display, 'a');
    if (++typed % 20 === 0) emptyField(side);
    await sleep(250);
  }
  emptyField(side);
  return { from, to: Date.now() };
}

// Resident memory of the program and its web process once the page has been calm for 2 s.
async function memoryWhenCalm(side) {
  const session = sessionOf(side);
  await until(() => calmFor(session, 2000), { timeout: WAIT.screen, every: 250 });
  const pid = pidOf(side);
  const web = await webProcessOf(pid, { timeout: 5000 });
  return { programKib: residentKib(pid), webKib: web ? residentKib(web) : NaN };
}

// --- 2 and 4: the activation, from the click to the sale screen's frame;
// the blocks from the click until the keys typed after it have ended.
async function activation(side) {
  for (const unit of side.erp.state.businessUnits) for (const terminal of unit.terminals) terminal.deviceId = null;
  side.open = await openProgram(side.display.display, program, { home: side.home });
  const session = sessionOf(side);
  const steps = journeySteps(() => session);
  await untilText(session, SIGN_IN_TEXT, { timeout: WAIT.screen });
  await steps.signIn(side.erp);
  await until(() => session.exists('.setup-steps'), { timeout: WAIT.screen });
  await steps.choose('.setup-steps label:nth-child(1) select', COMPANY_ID);
  await steps.choose('.setup-steps label:nth-child(2) select', BUSINESS_UNIT_ID);
  await steps.choose('.setup-steps label:nth-child(3) select', TERMINAL_ID);
  await installProbes(session);
  await clearRecords(session);
  await watchClick(session, ACTIVATE);
  await watchShown(session, SALE_SCREEN);
  await steps.clickButton(ACTIVATE);
  const shown = await until(() => shownAt(session), { timeout: 600_000, every: 100 });
  if (!shown) throw new Error(`the activation never reached the sale screen; the page shows ${JSON.stringify(await session.text())}`);
  const clicked = await clickedAt(session);
  const keys = await keysFor(side, KEYS_MS);
  const seen = windowOf(await readRecords(session), clicked, keys.to);
  side.savedAt = shown.at; // the page saved the snapshot just before it showed the sale screen
  side.figures.activation = { ms: shown.at - clicked, ...seen };
  side.figures.saleMemory = await memoryWhenCalm(side);
  note(`${side.label}: activation ${number(shown.at - clicked)} ms, block ${number(seen.block)} ms, slowest key ${number(largest(seen.keys))} ms`);
}

// --- 3: JSON.parse of the snapshot's text in the page, fetched from the ERP as the page does.
async function parseInPage(side) {
  const session = sessionOf(side);
  const login = await fetch(`${side.erp.baseUrl}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(OPERATOR),
  }).then((answer) => answer.json());
  await runInPage(session, until, 'fetchText', `${side.erp.baseUrl}${BOOTSTRAP_PATH}`, login.accessToken);
  const parses = [];
  for (let round = 0; round < 3; round++) parses.push((await runInPage(session, until, 'parse')).ms);
  await runInPage(session, until, 'forget');
  side.figures.parse = median(parses);
  note(`${side.label}: JSON.parse in the page ${number(side.figures.parse)} ms`);
}

// The page's own refresh of the snapshot, due SNAPSHOT_MAX_AGE_MS after its
// save: keys four times a second from shortly before it is due until its
// tick has ended (an event put in the outbox once the refresh began goes to
// the ERP with the next tick, which starts SYNC_LOOP_DELAY_MS after it).
async function refresh(side) {
  const session = sessionOf(side);
  // The page's request for it: none can come sooner after its save (the
  // benchmark's own fetch of the text for JSON.parse came right after it).
  const refreshAsked = () =>
    side.erp.requestsTo('GET', BOOTSTRAP_PATH).find((request) => request.receivedAt >= side.savedAt + SNAPSHOT_MAX_AGE_MS - 5_000);
  const dueAt = side.savedAt + SNAPSHOT_MAX_AGE_MS - 10_000;
  while (Date.now() < dueAt) await sleep(1000);
  await session.click('#pos-search');
  await clearRecords(session);
  let askedAt = null;
  let marker = null;
  let enqueued = null;
  let typed = 0;
  const pushedAt = () =>
    side.erp.requestsTo('POST', '/sync/events').find((request) => request.json?.events?.some((event) => event.eventId === marker))?.receivedAt;
  const end = Date.now() + 120_000;
  for (;;) {
    if (askedAt === null && refreshAsked() !== undefined) {
      askedAt = refreshAsked().receivedAt;
      marker = `bench-counter-refresh-${askedAt}`;
      enqueued = journeySteps(() => session).invoke('enqueue_sync_event', { event: markerEvent(marker) }).catch((error) => error);
    }
    if (marker !== null && pushedAt() !== undefined) break;
    if (Date.now() > end) throw new Error(askedAt === null ? 'the page never refreshed the snapshot' : "the page's refresh never ended");
    typeOnKeyboard(side.display.display, 'a');
    if (++typed % 20 === 0) emptyField(side);
    await sleep(250);
  }
  emptyField(side);
  const failedEnqueue = await enqueued;
  if (failedEnqueue instanceof Error) throw failedEnqueue;
  const seen = windowOf(await readRecords(session), askedAt, pushedAt());
  side.figures.refresh = { ms: pushedAt() - SYNC_LOOP_DELAY_MS - askedAt, ...seen };
  note(`${side.label}: refresh ${number(side.figures.refresh.ms)} ms, block ${number(seen.block)} ms, slowest key ${number(largest(seen.keys))} ms`);
}

// An outbox event that marks a moment; the fake ERP takes any event.
function markerEvent(eventId) {
  const now = new Date().toISOString();
  return {
    eventId,
    aggregateId: eventId,
    aggregateType: 'BENCH',
    eventType: 'BENCH_MARK',
    payload: {},
    tenantId: 'tenant-1',
    companyId: COMPANY_ID,
    businessUnitId: BUSINESS_UNIT_ID,
    terminalId: TERMINAL_ID,
    userId: 'user-1',
    deviceId: 'bench',
    occurredAt: now,
    createdAt: now,
    idempotencyKey: eventId,
  };
}

async function goOffline(side) {
  side.erp.fail('unreachable');
  await sessionOf(side).press(KEY.F9);
  await untilText(sessionOf(side), 'Modo offline', { css: '.terminal-header', timeout: WAIT.screen });
}

// The search field's text replaced by keys, then Enter pressed on the display
// a moment later (so it is no scanner's burst); gives the Enter's stamp.
async function searchFor(side, text) {
  const session = sessionOf(side);
  await journeySteps(() => session).retype('#pos-search', text);
  await sleep(300);
  const pressedBefore = (await entersSoFar(session)).length;
  keyOn(side, ['Return']);
  const enters = await until(async () => {
    const all = await entersSoFar(session);
    return all.length > pressedBefore ? all : undefined;
  });
  if (!enters) throw new Error(`the page never heard Enter after "${text}"`);
  return enters[pressedBefore];
}

// A search that finds nothing hides the list, so the next one is seen drawn anew.
async function emptyList(side) {
  await searchFor(side, 'nada-encontrado-aqui');
  const gone = await until(async () => !(await sessionOf(side).exists('.product-results')), { timeout: WAIT.screen });
  if (!gone) throw new Error('the result list stayed after a search that finds nothing');
}

// --- 1: the offline searches and the typed codes.
async function searches(side) {
  const session = sessionOf(side);
  side.figures.searches = [];
  for (const search of SEARCHES) {
    await emptyList(side);
    await until(() => calmFor(session, 1000), { timeout: WAIT.screen, every: 250 });
    await clearRecords(session);
    const id = `search-${search.hits}`;
    await watchDrawn(session, id, '.product-results b', largeProductName(search.first));
    const enter = await searchFor(side, search.typed);
    const drawn = await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 50 });
    if (!drawn) throw new Error(`"${search.typed}": the first hit never showed`);
    const scrolled = await runInPage(session, until, 'scrollToEnd', largeProductName(search.last), SCROLL_PAGES);
    await sleep(500);
    const records = await readRecords(session);
    const seen = windowOf(records, enter, scrolled.end + 500);
    const scrolling = windowOf(records, scrolled.start, scrolled.end);
    side.figures.searches.push({ ...search, firstHit: drawn - enter, toEnd: scrolled.toEndMs, pages: scrolled.pages, block: seen.block, noFrame: scrolling.noFrame });
    note(`"${search.typed}": first hit ${number(drawn - enter)} ms, ${scrolled.pages} pages then the end in ${number(scrolled.toEndMs)} ms, longest without a frame ${number(scrolling.noFrame)} ms, block ${number(seen.block)} ms`);
    if (search.hits === BIG) {
      const web = await webProcessOf(pidOf(side), { timeout: 5000 });
      side.figures.webKibAfterBroadSearch = web ? residentKib(web) : NaN;
    }
  }
  await emptyList(side);
  side.figures.codes = [];
  for (const index of CODES) {
    await until(() => calmFor(session, 1000), { timeout: WAIT.screen, every: 250 });
    await session.click('#pos-search');
    emptyField(side); // a search that found nothing leaves its text in the field
    const id = `code-${index}`;
    await watchDrawn(session, id, '.cart-table b', largeProductName(index));
    const pressedBefore = (await entersSoFar(session)).length;
    typeOnKeyboard(side.display.display, `${largeProductBarcode(index)}\r`);
    const drawn = await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 50 });
    const enter = (await entersSoFar(session))[pressedBefore];
    if (!drawn || enter === undefined) throw new Error(`the code of ${largeProductName(index)} never put its line in the cart`);
    side.figures.codes.push(drawn - enter);
    note(`code of ${largeProductName(index)}: line in ${number(drawn - enter)} ms`);
  }
}

// A start on the side's data folder, timed from the process's start to the
// frame that shows the sale screen; the probes from as early as WebDriver
// can put them in.
async function openTimed(side) {
  side.open = await openProgram(side.display.display, program, { home: side.home });
  const session = sessionOf(side);
  const startedAt = processStartEpochMs(pidOf(side));
  await installProbes(session);
  await watchShown(session, SALE_SCREEN);
  const shown = await until(() => shownAt(session), { timeout: WAIT.screen * 2, every: 50 });
  if (!shown) throw new Error(`the sale screen never showed; the page shows ${JSON.stringify(await session.text())}`);
  return { session, startedAt, shownAt: shown.at };
}

// --- 3: offline, the process's start to the first offline search answered.
async function offlineStart(side) {
  const { session, startedAt } = await openTimed(side);
  const product = largeProductName(1);
  await watchDrawn(session, 'offline-start', '.product-results b', product);
  await searchFor(side, product);
  const drawn = await until(() => drawnAt(session, 'offline-start'), { timeout: WAIT.screen * 2, every: 50 });
  if (!drawn) throw new Error('the first offline search after the start never answered');
  side.figures.offlineStart = drawn - startedAt;
  note(`${side.label}: offline start to the first search answered ${number(drawn - startedAt)} ms`);
  await closeSide(side);
}

// --- 2: online with the stored session: the start to the sale screen (the
// page downloads and saves the snapshot first), then keys.
async function onlineStart(side) {
  side.erp.fail(null);
  const { session, startedAt, shownAt: shown } = await openTimed(side);
  const keys = await keysFor(side, KEYS_MS);
  const seen = windowOf(await readRecords(session), startedAt, keys.to);
  side.figures.onlineStart = { ms: shown - startedAt, ...seen };
  note(`${side.label}: online start ${number(shown - startedAt)} ms, block ${number(seen.block)} ms, slowest key ${number(largest(seen.keys))} ms`);
  await programIdle(pidOf(side));
  await closeSide(side);
}

// Runs one part; a failure is said and leaves its figures out, and the run goes on.
const failures = [];
async function part(label, side, work) {
  try {
    await work();
  } catch (error) {
    failures.push(`${label}: ${error.message}`);
    note(`${label} failed: ${error.message}`);
    if (side.open !== null) {
      await sessionOf(side).screenshot(`catalogue-counter-${side.label}-failure`).then((file) => note(`the window: ${file}`), () => {});
      await closeSide(side);
    }
  }
}

const began = Date.now();
const stopLoad = LOADED ? startLoad() : async () => {};
const sides = [];
try {
  note(`writing the ${SMALL + 2}- and ${BIG + 2}-product snapshots ...`);
  const small = await sideOf('small', SMALL);
  sides.push(small);
  const big = await sideOf('big', BIG);
  sides.push(big);
  note(`snapshot texts: ${(small.text.length / 1024).toFixed(0)} KiB and ${(big.text.length / 1048576).toFixed(1)} MiB`);

  // Both terminals activated, one after the other; both then rest until the page's own refresh.
  await part('the small activation', small, () => activation(small));
  // The two refreshes come this far apart, so neither is measured while the other runs.
  while (WITH_REFRESH && small.savedAt !== undefined && Date.now() < small.savedAt + REFRESHES_APART_MS) await sleep(1000);
  await part('the big activation', big, async () => {
    await activation(big);
    await parseInPage(big);
  });
  if (WITH_REFRESH) for (const side of [small, big]) if (side.open !== null) await part(`the ${side.label} refresh`, side, () => refresh(side));
  await closeSide(small);
  if (big.savedAt !== undefined) await part('the offline searches', big, async () => {
    await goOffline(big);
    await searches(big);
    await closeSide(big);
  });
  // A terminal never activated has no stored session to start with.
  const activated = [small, big].filter((side) => side.savedAt !== undefined);
  for (const side of activated) {
    side.erp.fail('unreachable');
    await part(`the ${side.label} offline start`, side, () => offlineStart(side));
  }
  for (const side of activated) await part(`the ${side.label} online start`, side, () => onlineStart(side));
} catch (error) {
  failures.push(error.message);
  console.error(error.stack);
} finally {
  for (const side of sides) {
    await closeSide(side);
    await side.erp.close();
    side.display.stop();
    rmSync(side.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  }
  await stopLoad();
}

printFigures(...sides);
note(`the run took ${((Date.now() - began) / 60000).toFixed(1)} min`);
process.exit(failures.length > 0 && lines.length === 0 ? 1 : 0);

function printFigures(small, big) {
  // 1: the searches, each against the one-hit search.
  const searches = big?.figures.searches ?? [];
  const one = searches.find((search) => search.hits === 1);
  for (const search of searches) {
    const what = (figureName) => `search_${search.hits}_hits/${figureName}`;
    figure(what('enter_to_first_hit_frame'), search.firstHit, 'ms', one.firstHit);
    figure(what('longest_without_frame_scrolling'), search.noFrame, `ms over ${search.pages} pages and the end`, Math.max(one.noFrame, 1000 / 60));
    figure(what('end_to_last_row'), search.toEnd, 'ms', Math.max(one.toEnd, 1000 / 60));
    figure(what('longest_block'), search.block, 'ms', Math.max(one.block, 16));
  }
  const searchGoal = (label, key, limit) => {
    const missed = searches.filter((search) => !(search[key] <= limit));
    goal(`offline search ${label} within ${limit} ms, for 1, 100, 10000 and ${BIG} hits`, searches.length === SEARCHES.length && missed.length === 0,
      searches.map((search) => `${search.hits}: ${number(search[key])} ms`).join(', ') || 'not measured');
  };
  searchGoal('Enter to the first hit drawn', 'firstHit', GOALS.firstHit);
  searchGoal('scrolled to its end with no frame longer than the goal', 'noFrame', GOALS.frame);
  searchGoal("longest main-thread block", 'block', GOALS.block);
  const codes = big?.figures.codes ?? [];
  if (codes.length > 0) figure('typed_code_to_cart_line_max', largest(codes), `ms max of ${codes.length}`, median(codes));
  goal(`a typed code's line in the cart within ${GOALS.code} ms`, codes.length === CODES.length && largest(codes) <= GOALS.code,
    codes.length ? codes.map(number).join(', ') + ' ms' : 'not measured');

  // 2: the activation, the refresh and the online start, 100 001 products against 5.
  for (const moment of ['activation', 'refresh', 'onlineStart']) {
    const label = moment === 'onlineStart' ? 'online_start' : moment;
    const bigSide = big?.figures[moment];
    const smallSide = small?.figures[moment];
    if (!bigSide || !smallSide) {
      goal(`${label}: the longest block and the slowest key within 1.2x of ${SMALL + 2} products${LOADED ? '' : ' and 100 ms'}`, false, 'not measured');
      continue;
    }
    figure(`${label}_ms/products:${BIG}`, bigSide.ms, 'ms', smallSide.ms);
    const blockBase = Math.max(smallSide.block, 16);
    const keyBase = Math.max(largest(smallSide.keys), 1000 / 60);
    const blockRatio = figure(`${label}_longest_block/products:${BIG}`, bigSide.block, 'ms', blockBase);
    const keyRatio = figure(`${label}_key_to_frame_max/products:${BIG}`, largest(bigSide.keys), `ms max of ${bigSide.keys.length}`, keyBase);
    const quietLimit = (value) => LOADED || value <= 100;
    goal(`${label}: the longest block and the slowest key within 1.2x of ${SMALL + 2} products${LOADED ? '' : ' and 100 ms'}`,
      blockRatio <= 1.2 && keyRatio <= 1.2 && quietLimit(bigSide.block) && quietLimit(largest(bigSide.keys)) && bigSide.keys.length > 0,
      `block ${number(bigSide.block)} / ${number(smallSide.block)} ms, key ${number(largest(bigSide.keys))} / ${number(largest(smallSide.keys))} ms`);
  }

  // 3: the stored snapshot into the worker, seen from the start to the first offline search.
  if (big?.figures.offlineStart && small?.figures.offlineStart && big.figures.parse) {
    lines.push(`${name('offline_start_to_first_search')}: ${number(big.figures.offlineStart)} ms (ratio ${number(big.figures.offlineStart / small.figures.offlineStart)} against baseline)`);
    const ratio = figure(`offline_start_to_first_search_beyond_${SMALL + 2}`, big.figures.offlineStart - small.figures.offlineStart, 'ms', big.figures.parse);
    goal('the stored snapshot read at start into the catalogue within 1.3x JSON.parse of its text', ratio <= 1.3,
      `${number(ratio)}x, JSON.parse ${number(big.figures.parse)} ms`);
  } else {
    goal('the stored snapshot read at start into the catalogue within 1.3x JSON.parse of its text', false, 'not measured');
  }

  // 4: memory at the sale screen.
  const bigMemory = big?.figures.saleMemory;
  const smallMemory = small?.figures.saleMemory;
  if (bigMemory && smallMemory) {
    const webRatio = figure(`web_process_rss_at_sale_screen/products:${BIG}`, bigMemory.webKib / 1024, 'MiB', smallMemory.webKib / 1024);
    const programRatio = figure(`program_rss_at_sale_screen/products:${BIG}`, bigMemory.programKib / 1024, 'MiB', smallMemory.programKib / 1024);
    if (Number.isFinite(big.figures.webKibAfterBroadSearch)) {
      figure(`web_process_rss_after_${BIG}_hits/products:${BIG}`, big.figures.webKibAfterBroadSearch / 1024, 'MiB', smallMemory.webKib / 1024);
    }
    goal(`web process at the sale screen within 1.3x of ${SMALL + 2} products`, webRatio <= 1.3, `${number(webRatio)}x`);
    goal(`program at the sale screen within 1.1x of ${SMALL + 2} products`, programRatio <= 1.1, `${number(programRatio)}x`);
  } else {
    goal(`web process at the sale screen within 1.3x of ${SMALL + 2} products`, false, 'not measured');
    goal(`program at the sale screen within 1.1x of ${SMALL + 2} products`, false, 'not measured');
  }

  for (const line of lines) console.log(line);
  for (const { text, met, detail } of goals) console.log(`goal: ${text}: ${met ? 'met' : 'MISSED'} (${detail})`);
  for (const failure of failures) console.log(`${name('not_measured')}: ${failure}`);
  const missed = goals.filter((entry) => !entry.met).map((entry) => entry.text);
  console.log(`summary: ${goals.length - missed.length} of ${goals.length} goals met${missed.length ? `; missed: ${missed.join('; ')}` : ''}`);
}
