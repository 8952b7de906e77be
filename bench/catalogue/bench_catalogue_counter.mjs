#!/usr/bin/env node
// A large catalogue at the counter, as the cashier meets it: the program's
// automation build with its real page on a virtual display, the fake ERP
// serving its seed's products plus 100 001 named "Produto 000000" to
// "Produto 100000", against the same with 3 of them (5 products in all).
// Everything is measured through the window and its page's DOM, and every
// key is a real key event on the display (XTEST), timed from the moment it
// was sent: a key the page is slow to take counts its wait. Prints bench/run's
// lines (name: value unit (ratio R against baseline)), the GL renderer the
// windows ran on, one goal line per goal and a summary line:
//   1. a scan burst offline: 30 codes of products spread over the catalogue,
//      back to back at a scanner's 8 ms a key, every line in the cart; the
//      last Enter sent to the frame that shows the whole cart, and the page's
//      longest main-thread block from the first key; five rounds on each
//      side, 100 001 products against 5;
//   2. one code typed at a scanner's pace: its Enter sent to the frame that
//      shows its line in the cart, five codes;
//   3. offline searches with 1, 100, 10 000 and 100 001 hits: the list shown
//      and left idle (its longest time between two frames), then scrolled by
//      wheel steps on the display and taken to its end by the End key (the
//      longest time between two frames, and the End sent to its last row);
//   4. each search's Enter sent to the frame that shows the first hit, and the
//      page's longest main-thread block from the Enter to the list's end;
//   5. the activation and an online start with the stored session, with
//      100 001 products against 5: the page's longest main-thread block and
//      the slowest key typed into the search field, sent to its frame; and an
//      offline start: the process's start to the first offline search answered
//      (the stored snapshot read into the catalogue's worker), beyond the same
//      with 5 products, against JSON.parse of the same text in the page (the
//      page's policy starts no worker of the benchmark's own, and the
//      catalogue tells nobody when it is ready, so this is seen from outside),
//      five starts on each side in turns;
//   6. (optionally) the page's own refresh of the snapshot, 5 minutes after
//      its save: its longest block and slowest key;
//   7. the resident memory of the program and of its web process at the sale
//      screen, and the web process's after the broadest list is scrolled to
//      its end, against the 5-product side's after its own.
// A figure that swings between runs is the median of its rounds, printed
// with their spread (min-max). The two catalogues' terminals are activated
// one after the other; nothing of one side is measured while the other side
// works, and the offline work runs with only one program open.
//
// With "loaded" every core is kept busy by stress-ng for the whole run, and
// the figures' names end in "/loaded". PDV_COUNTER_REFRESH=0 leaves out the
// refresh and its 5-minute wait.
//
// usage: node bench/catalogue/bench_catalogue_counter.mjs <automation program> [quiet|loaded]
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';

import { largeCatalogue, largeProductBarcode, largeProductName } from '../../web/test/fake-erp/largeCatalogue.mjs';
import { createSeed, openCashSession, snapshotOf } from '../../web/test/fake-erp/seed.mjs';
import { startLoad } from '../support/machineLoad.mjs';
import { rendererIn, renderersText } from '../support/renderer.mjs';
import { median, number, spreadOf, spreadText } from '../support/rounds.mjs';
import { loadWindowHarness, skipUnlessWindowCanRun } from '../support/windowRun.mjs';
import { cpuTicks, processStartEpochMs } from './programClock.mjs';
import {
  calmFor,
  clearRecords,
  clickedAt,
  drawnAt,
  entersSoFar,
  focusFirstRow,
  installProbes,
  pageClockAhead,
  readRecords,
  resultListPlace,
  runInPage,
  shownAt,
  watchCart,
  watchClick,
  watchDrawn,
  watchShown,
  wheelsSoFar,
} from './windowProbes.mjs';

const [program, mode = 'quiet'] = process.argv.slice(2);
const { BUSINESS_UNIT_ID, COMPANY_ID, OPERATOR, TERMINAL_ID, WAIT, freshHome, keyboardTypist, openProgram, programPid, startDisplay, startErp, typeOnKeyboard, until, untilText, journeySteps, residentKib, webProcessOf } =
  await loadWindowHarness(program, 'pdv-catalogue-counter-screenshots');

if (!program || !['quiet', 'loaded'].includes(mode)) {
  console.error('usage: bench_catalogue_counter.mjs <automation program> [quiet|loaded]');
  process.exit(2);
}
const LOADED = mode === 'loaded';
const step = LOADED ? 'catalogue_counter_loaded' : 'catalogue_counter';
skipUnlessWindowCanRun(step, { built: [program], loaded: LOADED, keyboardTypist });

const BIG = 100_001;
const SMALL = 3; // with the seed's 2: 5 products
const SEARCHES = [
  { typed: 'Produto 050000', hits: 1, first: 50_000, last: 50_000 },
  { typed: 'Produto 0500', hits: 100, first: 50_000, last: 50_099 },
  { typed: 'Produto 05', hits: 10_000, first: 50_000, last: 59_999 },
  { typed: 'Produto', hits: BIG, first: 0, last: BIG - 1 },
];
const CODES = [77_777, 12_345, 99_000, 3_141, 55_555];
const ROUNDS = 5; // of each figure that swings between runs
const BURST_CODES = 30;
const SCANNER_KEY_MS = 8;
const WHEEL_STEPS = 150; // about two and a half seconds of wheel steps, 16 ms apart
const IDLE_MS = 3000; // the list shown and left alone
const KEYS_MS = 10_000; // keys typed after a screen shows, while the page finishes its work
const SALE_SCREEN = { css: '.pos-workspace #pos-search' };
const SIGN_IN_TEXT = 'Entrar no terminal';
const ACTIVATE = 'Ativar este terminal';
const BOOTSTRAP_PATH = `/sync/bootstrap/${TERMINAL_ID}`;
const SNAPSHOT_MAX_AGE_MS = 300_000; // the page refreshes the snapshot this long after its last save
const SYNC_LOOP_DELAY_MS = 5_000; // and its loop ticks this far apart
const REFRESHES_APART_MS = 60_000;
// PDV_COUNTER_REFRESH=0 leaves the refresh out (and its 5-minute wait).
const WITH_REFRESH = process.env.PDV_COUNTER_REFRESH !== '0';
const GOALS = LOADED
  ? { burstLine: 600, burstBlock: 100, code: 200, firstHit: 100, frame: 100, idleFrame: 33, block: 100 }
  : { burstLine: 300, burstBlock: 50, code: 100, firstHit: 50, frame: 50, idleFrame: 33, block: 50 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const note = (text) => console.error(`# ${text}`);

// Figures and goals.
const largest = (values) => values.reduce((most, value) => Math.max(most, value), 0);
const lines = [];
const goals = [];
const name = (what) => `catalogue_counter/${what}${LOADED ? '/loaded' : ''}`;
const figure = (what, value, unit, base) => {
  lines.push(`${name(what)}: ${number(value)} ${unit} (ratio ${number(value / base)} against baseline)`);
  return value / base;
};
// A figure over rounds: its median, with the rounds' spread in its unit.
const roundsFigure = (what, values, unit, base) => {
  const spread = spreadOf(values);
  lines.push(`${name(what)}: ${number(spread.median)} ${unit} ${spreadText(spread)} (ratio ${number(spread.median / base)} against baseline)`);
  return spread.median / base;
};
const goal = (text, met, detail) => goals.push({ text: `${text}${LOADED ? ' (loaded)' : ''}`, met, detail });
// The renderer each window said it ran on.
const renderers = [];

// The snapshot text of each side: the seed's snapshot of the terminal with
// its open cash session, and the large catalogue's products after its own.
const CASH_SESSION = 'cash-bench-counter';
function snapshotOfSide(count) {
  const seed = createSeed();
  seed.cashSessions.push(openCashSession(CASH_SESSION));
  seed.products.push(...largeCatalogue(count));
  const scannable = seed.products.filter((product) => product.barcodes.length > 0);
  // Codes spread over the catalogue; with 5 products they come round again.
  const burst = Array.from({ length: BURST_CODES }, (_, scan) => scannable[Math.floor(((scan + 0.5) * scannable.length) / BURST_CODES)]);
  return { text: JSON.stringify(snapshotOf(seed, TERMINAL_ID)), burst };
}

// The cart a list of scanned products leaves: a line per product, in the
// order first scanned, with how many times it was scanned.
function cartAfter(scanned) {
  const lines = new Map();
  for (const product of scanned) lines.set(product.name, (lines.get(product.name) ?? 0) + 1);
  return [...lines].map(([productName, units]) => [productName, String(units)]);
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
  const { text, burst } = snapshotOfSide(count);
  erp.setSnapshotText(text);
  return { label, count, display, erp, text, burst, home: freshHome(), open: null, ahead: 0, figures: {} };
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

// From each key sent to the display (epoch milliseconds on the wall clock)
// to the frame that drew it (the page's stamps, `ahead` of the wall clock),
// the keys paired in order; empty when some key was never drawn, so no
// pairing holds.
function sentToDrawn(sent, drawnAt, ahead) {
  if (sent.length !== drawnAt.length) return [];
  const drawn = [...drawnAt].sort((a, b) => a - b);
  return sent.map((at, i) => drawn[i] - ahead - at);
}

// Types "a" into the search field every 250 ms for `ms`, then empties it;
// gives when the keys began and ended (on the page's clock) and when each
// was sent (on the wall clock).
async function keysFor(side, ms) {
  await sessionOf(side).click('#pos-search');
  side.ahead = await pageClockAhead(sessionOf(side));
  const from = Date.now();
  const sent = [];
  while (Date.now() - from < ms) {
    sent.push(...typeOnKeyboard(side.display.display, 'a'));
    if (sent.length % 20 === 0) emptyField(side);
    await sleep(250);
  }
  emptyField(side);
  return { from: from + side.ahead, to: Date.now() + side.ahead, sent };
}

// The keys' figures of a window: each key from its sending to its frame
// (from the page's own stamp of the key where some key was never drawn, and
// then said).
function keysOf(side, records, from, to, sent) {
  const drawnAt = records.keys.filter(([at]) => at >= from && at <= to).map(([, , drawn]) => drawn);
  const fromSending = sentToDrawn(sent.filter((at) => at + side.ahead >= from && at + side.ahead <= to), drawnAt, side.ahead);
  if (fromSending.length > 0) return fromSending;
  note(`${side.label}: ${sent.length} keys sent, ${drawnAt.length} drawn: keys timed from the page's own stamps`);
  return records.keys.filter(([at]) => at >= from && at <= to).map(([, value]) => value);
}

// Resident memory of the program and its web process once the page has been calm for 2 s.
async function memoryWhenCalm(side) {
  const session = sessionOf(side);
  await until(() => calmFor(session, 2000), { timeout: WAIT.screen, every: 250 });
  const pid = pidOf(side);
  const web = await webProcessOf(pid, { timeout: 5000 });
  return { programKib: residentKib(pid), webKib: web ? residentKib(web) : NaN };
}

// --- 5 and 7: the activation, from the click to the sale screen's frame;
// the blocks from the click until the keys typed after it have ended.
async function activation(side) {
  for (const unit of side.erp.state.businessUnits) for (const terminal of unit.terminals) terminal.deviceId = null;
  side.open = await openProgram(side.display.display, program, { home: side.home });
  // The terminal reads a keyboard-wedge scanner, as a supermarket's does (the
  // codes of a burst are then taken by the keys' own stamps).
  await untilText(sessionOf(side), SIGN_IN_TEXT, { timeout: WAIT.screen });
  const configure = journeySteps(() => sessionOf(side));
  const { configuration } = await configure.invoke('bootstrap');
  await configure.invoke('save_terminal_configuration', { configuration: { ...configuration, simulatorMode: false } });
  await side.open.restart();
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
  renderers.push(rendererIn(side.open.driver.log()));
  const keys = await keysFor(side, KEYS_MS);
  const records = await readRecords(session);
  const seen = { ...windowOf(records, clicked, keys.to), keys: keysOf(side, records, keys.from, keys.to, keys.sent) };
  side.savedAt = shown.at; // the page saved the snapshot just before it showed the sale screen
  side.figures.activation = { ms: shown.at - clicked, ...seen };
  side.figures.saleMemory = await memoryWhenCalm(side);
  note(`${side.label}: activation ${number(shown.at - clicked)} ms, block ${number(seen.block)} ms, slowest key ${number(largest(seen.keys))} ms`);
}

// --- 5: JSON.parse of the snapshot's text in the page, fetched from the ERP as the page does.
async function parseInPage(side) {
  const session = sessionOf(side);
  const login = await fetch(`${side.erp.baseUrl}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(OPERATOR),
  }).then((answer) => answer.json());
  await runInPage(session, until, 'fetchText', `${side.erp.baseUrl}${BOOTSTRAP_PATH}`, login.accessToken);
  const parses = [];
  for (let round = 0; round < ROUNDS; round++) parses.push((await runInPage(session, until, 'parse')).ms);
  await runInPage(session, until, 'forget');
  side.figures.parse = median(parses);
  side.figures.parses = parses;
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
  side.ahead = await pageClockAhead(session);
  await clearRecords(session);
  let askedAt = null;
  let marker = null;
  let enqueued = null;
  const sent = [];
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
    sent.push(...typeOnKeyboard(side.display.display, 'a'));
    if (sent.length % 20 === 0) emptyField(side);
    await sleep(250);
  }
  emptyField(side);
  const failedEnqueue = await enqueued;
  if (failedEnqueue instanceof Error) throw failedEnqueue;
  const records = await readRecords(session);
  const [from, to] = [askedAt + side.ahead, pushedAt() + side.ahead];
  const seen = { ...windowOf(records, from, to), keys: keysOf(side, records, from, to, sent) };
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

// The search field's text replaced by keys, then Enter pressed on the display
// a moment later (so it is no scanner's burst); gives when the Enter was
// sent, on the page's clock.
async function searchFor(side, text) {
  const session = sessionOf(side);
  await journeySteps(() => session).retype('#pos-search', text);
  await sleep(300);
  const pressedBefore = (await entersSoFar(session)).length;
  const [sent] = typeOnKeyboard(side.display.display, '\r');
  const heard = await until(async () => (await entersSoFar(session)).length > pressedBefore);
  if (!heard) throw new Error(`the page never heard Enter after "${text}"`);
  return sent + side.ahead;
}

// A search that finds nothing hides the list, so the next one is seen drawn anew.
async function emptyList(side) {
  await searchFor(side, 'nada-encontrado-aqui');
  const gone = await until(async () => !(await sessionOf(side).exists('.product-results')), { timeout: WAIT.screen });
  if (!gone) throw new Error('the result list stayed after a search that finds nothing');
}

const calm = (side) => until(() => calmFor(sessionOf(side), 1000), { timeout: WAIT.screen, every: 250 });

// The list shown left alone for IDLE_MS, then scrolled by wheel steps on the
// display with the pointer over it, then the End key pressed in it (its first
// row has the focus, as a Tab from the search field gives it); gives the
// frames' longest gaps idle, under the wheel and after the End, the End's
// sending to its last row's frame, and when it all ended (the page's clock).
async function scrollByHand(side, lastName) {
  const session = sessionOf(side);
  const env = { ...process.env, DISPLAY: side.display.display };
  if (!(await focusFirstRow(session))) throw new Error("the result list's first row takes no focus");
  await calm(side);
  await clearRecords(session);
  const idleFrom = Date.now() + side.ahead;
  await sleep(IDLE_MS);
  const place = await resultListPlace(session);
  if (place === null) throw new Error('the result list is gone');
  spawnSync('xdotool', ['mousemove', String(place.x), String(place.y)], { env });
  const wheelsBefore = await wheelsSoFar(session);
  const wheelFrom = Date.now() + side.ahead;
  spawnSync('xdotool', ['click', '--repeat', String(WHEEL_STEPS), '--delay', '16', '5'], { env });
  const wheelTo = Date.now() + side.ahead;
  const wheels = (await wheelsSoFar(session)) - wheelsBefore;
  if (wheels === 0) throw new Error(`no wheel step reached the result list (the pointer at ${place.x},${place.y})`);
  await watchDrawn(session, 'list-end', '.product-results b', lastName);
  const endSent = Date.now() + side.ahead;
  spawnSync('xdotool', ['key', 'End'], { env });
  const drawn = await until(() => drawnAt(session, 'list-end'), { timeout: WAIT.screen, every: 50 });
  if (!drawn) throw new Error(`the End key never brought the list to ${lastName}`);
  await sleep(500);
  const records = await readRecords(session);
  return {
    idleGap: windowOf(records, idleFrom, wheelFrom).noFrame,
    wheelGap: windowOf(records, wheelFrom, wheelTo).noFrame,
    endGap: windowOf(records, endSent, drawn + 500).noFrame,
    toEnd: drawn - endSent,
    wheels,
    end: drawn + 500,
  };
}

// --- 3, 4 and 7: the offline searches, each list scrolled by hand.
async function searches(side) {
  const session = sessionOf(side);
  side.figures.searches = [];
  for (const search of SEARCHES) {
    await emptyList(side);
    await calm(side);
    await clearRecords(session);
    const id = `search-${search.hits}`;
    await watchDrawn(session, id, '.product-results b', largeProductName(search.first));
    const enter = await searchFor(side, search.typed);
    const drawn = await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 50 });
    if (!drawn) throw new Error(`"${search.typed}": the first hit never showed`);
    const shownRecords = await readRecords(session);
    const scrolled = await scrollByHand(side, largeProductName(search.last));
    // The block from the Enter to the list drawn, and while it was scrolled.
    const block = Math.max(windowOf(shownRecords, enter, drawn).block, windowOf(await readRecords(session), 0, scrolled.end).block);
    side.figures.searches.push({ ...search, firstHit: drawn - enter, block, ...scrolled });
    note(`"${search.typed}": first hit ${number(drawn - enter)} ms; idle gap ${number(scrolled.idleGap)} ms; ${scrolled.wheels} wheel steps, gap ${number(scrolled.wheelGap)} ms; End to the last row ${number(scrolled.toEnd)} ms, gap ${number(scrolled.endGap)} ms; block ${number(block)} ms`);
    if (search.hits === BIG) {
      const web = await webProcessOf(pidOf(side), { timeout: 5000 });
      side.figures.webKibAfterBroadSearch = web ? residentKib(web) : NaN;
    }
  }
  await emptyList(side);
}

// --- 7: the 5-product side's broadest list ("Produto": its 3), scrolled to its end.
async function smallList(side) {
  const session = sessionOf(side);
  const id = 'small-list';
  await watchDrawn(session, id, '.product-results b', largeProductName(0));
  await searchFor(side, 'Produto');
  if (!(await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 50 }))) throw new Error('"Produto" never showed its first hit');
  await scrollByHand(side, largeProductName(SMALL - 1));
  const web = await webProcessOf(pidOf(side), { timeout: 5000 });
  side.figures.webKibAfterBroadSearch = web ? residentKib(web) : NaN;
  await emptyList(side);
}

// A new sale, its cart empty, the search field focused and empty.
async function freshSale(side) {
  const session = sessionOf(side);
  const steps = journeySteps(() => session);
  if (!(await session.text('.cart-table')).includes('Venda vazia')) {
    await steps.clickOnCounter('Nova venda', '.sale-search');
    await untilText(session, 'Venda vazia', { css: '.cart-table', timeout: WAIT.screen });
  }
  await calm(side);
  await session.click('#pos-search');
  emptyField(side); // a search that found nothing leaves its text in the field
}

const cartLines = (session) =>
  session.execute(`return [...document.querySelectorAll('.cart-table tbody tr')].map((row) =>
    [row.querySelector('b')?.textContent, row.querySelector('.qty span')?.textContent]);`);

// --- 2: codes typed at a scanner's pace, each on its own: its Enter sent to
// the frame that shows its line.
async function typedCodes(side) {
  const session = sessionOf(side);
  await freshSale(side);
  side.figures.codes = [];
  for (const index of CODES) {
    await calm(side);
    const id = `code-${index}`;
    await watchDrawn(session, id, '.cart-table b', largeProductName(index));
    const sent = typeOnKeyboard(side.display.display, `${largeProductBarcode(index)}\r`, { keyDelayMs: SCANNER_KEY_MS });
    const drawn = await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 50 });
    if (!drawn) throw new Error(`the code of ${largeProductName(index)} never put its line in the cart`);
    side.figures.codes.push(drawn - side.ahead - sent.at(-1));
    note(`code of ${largeProductName(index)}: line in ${number(side.figures.codes.at(-1))} ms after its Enter was sent`);
  }
}

// --- 1: scan bursts on a fresh sale each: the side's 30 codes back to back
// at a scanner's pace; the last Enter sent to the frame that shows every
// line, and the longest block from the first key sent to that frame.
async function scanBursts(side) {
  const session = sessionOf(side);
  const burst = side.burst.map((product) => `${product.barcodes[0].code}\r`).join('');
  const expected = cartAfter(side.burst);
  side.figures.bursts = [];
  for (let round = 0; round < ROUNDS; round++) {
    await freshSale(side);
    await clearRecords(session);
    const id = `burst-${round}`;
    await watchCart(session, id, expected.length, side.burst.length);
    const sent = typeOnKeyboard(side.display.display, burst, { keyDelayMs: SCANNER_KEY_MS });
    const drawn = await until(() => drawnAt(session, id), { timeout: WAIT.screen, every: 100 });
    const lines = await cartLines(session);
    if (!drawn || JSON.stringify(lines) !== JSON.stringify(expected)) {
      throw new Error(`burst ${round + 1}: the cart should hold ${JSON.stringify(expected)}; it holds ${JSON.stringify(lines)}`);
    }
    const seen = windowOf(await readRecords(session), sent[0] + side.ahead, drawn);
    const lastLine = drawn - side.ahead - sent.at(-1);
    side.figures.bursts.push({ lastLine, block: seen.block, sending: sent.at(-1) - sent[0] });
    note(`${side.label}: burst ${round + 1}: sent in ${number(sent.at(-1) - sent[0])} ms, the whole cart drawn ${number(lastLine)} ms after the last Enter, block ${number(seen.block)} ms`);
  }
}

// The offline work on one side: the program started offline (a start
// counted with the others), then the lists, the codes and the bursts.
// Each piece runs even when one before it failed, while the program runs.
async function offlineWork(side) {
  await offlineStart(side, { keepOpen: true });
  const big = side.label === 'big';
  const pieces = [
    ['scan bursts', () => scanBursts(side)],
    ...(big ? [['typed codes', () => typedCodes(side)]] : []),
    ['lists', async () => {
      await emptyList(side);
      await (big ? searches(side) : smallList(side));
    }],
  ];
  for (const [label, work] of pieces) {
    if (side.open === null || pidOf(side) === null) {
      failures.push(`the ${side.label} ${label}: the program had ended`);
      continue;
    }
    try {
      await work();
    } catch (error) {
      failures.push(`the ${side.label} ${label}: ${error.message}`);
      note(`the ${side.label} ${label} failed: ${error.message}`);
      await sessionOf(side).screenshot(`catalogue-counter-${side.label}-${label.replaceAll(' ', '-')}-failure`).then((file) => note(`the window: ${file}`), () => {});
    }
  }
  await closeSide(side);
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
  renderers.push(rendererIn(side.open.driver.log()));
  side.ahead = await pageClockAhead(session);
  return { session, startedAt, shownAt: shown.at - side.ahead };
}

// --- 5: offline, the process's start to the first offline search answered.
async function offlineStart(side, { keepOpen = false } = {}) {
  const { session, startedAt } = await openTimed(side);
  const product = largeProductName(1);
  await watchDrawn(session, 'offline-start', '.product-results b', product);
  await searchFor(side, product);
  const drawn = await until(() => drawnAt(session, 'offline-start'), { timeout: WAIT.screen * 2, every: 50 });
  if (!drawn) throw new Error('the first offline search after the start never answered');
  (side.figures.offlineStarts ??= []).push(drawn - side.ahead - startedAt);
  note(`${side.label}: offline start to the first search answered ${number(drawn - side.ahead - startedAt)} ms`);
  if (!keepOpen) await closeSide(side);
}

// --- 5: online with the stored session: the start to the sale screen (the
// page downloads and saves the snapshot first), then keys.
async function onlineStart(side) {
  side.erp.fail(null);
  const { session, startedAt, shownAt: shown } = await openTimed(side);
  const keys = await keysFor(side, KEYS_MS);
  const records = await readRecords(session);
  const from = startedAt + side.ahead;
  const seen = { ...windowOf(records, from, keys.to), keys: keysOf(side, records, keys.from, keys.to, keys.sent) };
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

  // Both terminals activated, one after the other; with the refresh, both then
  // rest until the page's own refresh, else each is closed once measured.
  await part('the small activation', small, () => activation(small));
  if (!WITH_REFRESH) await closeSide(small);
  // The two refreshes come this far apart, so neither is measured while the other runs.
  while (WITH_REFRESH && small.savedAt !== undefined && Date.now() < small.savedAt + REFRESHES_APART_MS) await sleep(1000);
  await part('the big activation', big, async () => {
    await activation(big);
    await parseInPage(big);
  });
  if (!WITH_REFRESH) await closeSide(big);
  if (WITH_REFRESH) for (const side of [small, big]) if (side.open !== null) await part(`the ${side.label} refresh`, side, () => refresh(side));
  await closeSide(small);
  await closeSide(big);
  // A terminal never activated has no stored session to start with.
  const activated = [small, big].filter((side) => side.savedAt !== undefined);
  for (const side of activated) side.erp.fail('unreachable');
  // Offline starts in turns; the last of each side goes on to the offline work, with the other side closed.
  for (let round = 0; round < ROUNDS; round++) {
    for (const side of round % 2 === 0 ? activated : [...activated].reverse()) {
      const last = round === ROUNDS - 1;
      await part(`the ${side.label} offline start ${round + 1}${last ? ' and its offline work' : ''}`, side, () =>
        last ? offlineWork(side) : offlineStart(side),
      );
    }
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
  const renderer = renderersText(renderers);
  const bursts = { big: big?.figures.bursts ?? [], small: small?.figures.bursts ?? [] };
  // 1: the scan bursts, 100 001 products against 5.
  if (bursts.big.length > 0 && bursts.small.length > 0) {
    const base = (key, floor) => Math.max(median(bursts.small.map((burst) => burst[key])), floor);
    const lineRatio = roundsFigure(`scan_burst_last_enter_to_cart/products:${BIG}`, bursts.big.map((burst) => burst.lastLine), 'ms', base('lastLine', 1000 / 60));
    const blockRatio = roundsFigure(`scan_burst_longest_block/products:${BIG}`, bursts.big.map((burst) => burst.block), 'ms', base('block', 16));
    roundsFigure(`scan_burst_last_enter_to_cart/products:${SMALL + 2}`, bursts.small.map((burst) => burst.lastLine), 'ms', base('lastLine', 1000 / 60));
    roundsFigure(`scan_burst_longest_block/products:${SMALL + 2}`, bursts.small.map((burst) => burst.block), 'ms', base('block', 16));
    roundsFigure(`scan_burst_sending/products:${BIG}`, bursts.big.map((burst) => burst.sending), `ms for ${BURST_CODES} codes`, BURST_CODES * 14 * SCANNER_KEY_MS);
    const bigLine = median(bursts.big.map((burst) => burst.lastLine));
    const bigBlock = median(bursts.big.map((burst) => burst.block));
    goal(`a scan burst of ${BURST_CODES} codes at ${SCANNER_KEY_MS} ms a key: every line in the cart, the last drawn within ${GOALS.burstLine} ms of the last Enter`,
      bursts.big.length === ROUNDS && bigLine <= GOALS.burstLine, `${number(bigLine)} ms median of ${bursts.big.length}, ${number(median(bursts.small.map((burst) => burst.lastLine)))} ms with ${SMALL + 2} products`);
    goal(`a scan burst: the longest main-thread block within ${GOALS.burstBlock} ms`, bursts.big.length === ROUNDS && bigBlock <= GOALS.burstBlock,
      `${number(bigBlock)} ms median, ${number(median(bursts.small.map((burst) => burst.block)))} ms with ${SMALL + 2} products`);
    goal(`a scan burst with ${BIG} products within 1.2x of ${SMALL + 2} products`, lineRatio <= 1.2 && blockRatio <= 1.2,
      `last line ${number(lineRatio)}x, block ${number(blockRatio)}x`);
  } else {
    goal(`a scan burst of ${BURST_CODES} codes: every line in the cart, the last drawn within ${GOALS.burstLine} ms of the last Enter`, false, 'not measured');
    goal(`a scan burst: the longest main-thread block within ${GOALS.burstBlock} ms`, false, 'not measured');
    goal(`a scan burst with ${BIG} products within 1.2x of ${SMALL + 2} products`, false, 'not measured');
  }

  // 2: codes typed one at a time.
  const codes = big?.figures.codes ?? [];
  if (codes.length > 0) {
    roundsFigure('typed_code_enter_to_cart_line', codes, 'ms', GOALS.code);
    lines.push(`${name('typed_code_enter_to_cart_line_max')}: ${number(largest(codes))} ms max of ${codes.length} (ratio ${number(largest(codes) / median(codes))} against baseline)`);
  }
  goal(`a code typed at ${SCANNER_KEY_MS} ms a key: its line in the cart within ${GOALS.code} ms of its Enter`, codes.length === CODES.length && median(codes) <= GOALS.code,
    codes.length ? `${number(median(codes))} ms median (${codes.map(number).join(', ')} ms)` : 'not measured');

  // 3 and 4: the searches, each against the one-hit search.
  const searches = big?.figures.searches ?? [];
  const one = searches.find((search) => search.hits === 1);
  for (const search of searches) {
    const what = (figureName) => `search_${search.hits}_hits/${figureName}`;
    figure(what('enter_to_first_hit_frame'), search.firstHit, 'ms', one.firstHit);
    figure(what('longest_without_frame_idle'), search.idleGap, `ms over ${IDLE_MS / 1000} s`, 1000 / 60);
    figure(what('longest_without_frame_wheel'), search.wheelGap, `ms over ${search.wheels} wheel steps`, Math.max(one.wheelGap, 1000 / 60));
    figure(what('longest_without_frame_end_key'), search.endGap, 'ms', Math.max(one.endGap, 1000 / 60));
    figure(what('end_key_to_last_row'), search.toEnd, 'ms', Math.max(one.toEnd, 1000 / 60));
    figure(what('longest_block'), search.block, 'ms', Math.max(one.block, 16));
  }
  const searchGoal = (label, value, limit) => {
    const missed = searches.filter((search) => !(value(search) <= limit));
    goal(`${label} within ${limit} ms${label.endsWith('every frame') ? ' of the one before' : ''}, for 1, 100, 10000 and ${BIG} hits`, searches.length === SEARCHES.length && missed.length === 0,
      searches.map((search) => `${search.hits}: ${number(value(search))} ms`).join(', ') || 'not measured');
  };
  searchGoal('the result list scrolled by wheel steps and by End: every frame', (search) => Math.max(search.wheelGap, search.endGap), GOALS.frame);
  searchGoal('the result list shown on an idle page: every frame', (search) => search.idleGap, GOALS.idleFrame);
  searchGoal('offline search: Enter sent to the first hit drawn', (search) => search.firstHit, GOALS.firstHit);
  searchGoal("offline search: the page's longest main-thread block", (search) => search.block, GOALS.block);

  // 5: the activation, the refresh and the online start, 100 001 products against 5.
  for (const moment of ['activation', ...(WITH_REFRESH ? ['refresh'] : []), 'onlineStart']) {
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
    const keyRatio = figure(`${label}_key_sent_to_frame_max/products:${BIG}`, largest(bigSide.keys), `ms max of ${bigSide.keys.length}`, keyBase);
    const quietLimit = (value) => LOADED || value <= 100;
    goal(`${label}: the longest block and the slowest key within 1.2x of ${SMALL + 2} products${LOADED ? '' : ' and 100 ms'}`,
      blockRatio <= 1.2 && keyRatio <= 1.2 && quietLimit(bigSide.block) && quietLimit(largest(bigSide.keys)) && bigSide.keys.length > 0,
      `block ${number(bigSide.block)} / ${number(smallSide.block)} ms, key ${number(largest(bigSide.keys))} / ${number(largest(smallSide.keys))} ms`);
  }

  // 5: the stored snapshot into the worker, seen from the start to the first offline search.
  const starts = { big: big?.figures.offlineStarts ?? [], small: small?.figures.offlineStarts ?? [] };
  const startGoal = 'the stored snapshot read at start into the catalogue within 1.3x JSON.parse of its text (medians of five)';
  if (starts.big.length > 0 && starts.small.length > 0 && big.figures.parse) {
    roundsFigure(`offline_start_to_first_search/products:${BIG}`, starts.big, 'ms', median(starts.small));
    roundsFigure(`offline_start_to_first_search/products:${SMALL + 2}`, starts.small, 'ms', median(starts.small));
    roundsFigure(`json_parse_in_page/products:${BIG}`, big.figures.parses, 'ms', big.figures.parse);
    const beyond = median(starts.big) - median(starts.small);
    const ratio = figure(`offline_start_to_first_search_beyond_${SMALL + 2}`, beyond, 'ms (the medians)', big.figures.parse);
    goal(startGoal, starts.big.length === ROUNDS && starts.small.length === ROUNDS && ratio <= 1.3,
      `${number(ratio)}x, JSON.parse ${number(big.figures.parse)} ms, starts ${starts.big.map(number).join('/')} against ${starts.small.map(number).join('/')} ms`);
  } else {
    goal(startGoal, false, 'not measured');
  }

  // 7: memory at the sale screen, and after the broadest list.
  const bigMemory = big?.figures.saleMemory;
  const smallMemory = small?.figures.saleMemory;
  if (bigMemory && smallMemory) {
    const webRatio = figure(`web_process_rss_at_sale_screen/products:${BIG}`, bigMemory.webKib / 1024, 'MiB', smallMemory.webKib / 1024);
    const programRatio = figure(`program_rss_at_sale_screen/products:${BIG}`, bigMemory.programKib / 1024, 'MiB', smallMemory.programKib / 1024);
    goal(`web process at the sale screen within 1.3x of ${SMALL + 2} products`, webRatio <= 1.3, `${number(webRatio)}x`);
    goal(`program at the sale screen within 1.1x of ${SMALL + 2} products`, programRatio <= 1.1, `${number(programRatio)}x`);
  } else {
    goal(`web process at the sale screen within 1.3x of ${SMALL + 2} products`, false, 'not measured');
    goal(`program at the sale screen within 1.1x of ${SMALL + 2} products`, false, 'not measured');
  }
  const afterList = { big: big?.figures.webKibAfterBroadSearch, small: small?.figures.webKibAfterBroadSearch };
  const listGoal = `web process after the ${BIG}-hit list is scrolled to its end within 1.3x of ${SMALL + 2} products after theirs`;
  if (Number.isFinite(afterList.big) && Number.isFinite(afterList.small)) {
    const ratio = figure(`web_process_rss_after_${BIG}_hits/products:${BIG}`, afterList.big / 1024, 'MiB', afterList.small / 1024);
    goal(listGoal, ratio <= 1.3, `${number(ratio)}x, ${number(afterList.big / 1024)} against ${number(afterList.small / 1024)} MiB`);
  } else {
    goal(listGoal, false, 'not measured');
  }

  console.log(`${name('renderer')}: ${renderer}`);
  for (const line of lines) console.log(line);
  for (const { text, met, detail } of goals) console.log(`goal: ${text}: ${met ? 'met' : 'MISSED'} (${detail}; ${renderer})`);
  for (const failure of failures) console.log(`${name('not_measured')}: ${failure}`);
  const missed = goals.filter((entry) => !entry.met).map((entry) => entry.text);
  console.log(`summary: ${goals.length - missed.length} of ${goals.length} goals met on ${renderer}${missed.length ? `; missed: ${missed.join('; ')}` : ''}`);
}
