// What the catalogue benchmark installs in the program's page, through
// WebDriver, to measure from inside it: a 10 ms timer whose lateness is the
// longest block of the main thread, a requestAnimationFrame loop whose gaps
// are the times without a frame, the time from a key typed into the search
// field (its event's timeStamp) to the frame that shows it, host commands
// timed in the page, and loops of short commands. Every record carries the
// epoch milliseconds it happened at, so the benchmark cuts them into its
// own windows (rest, refresh, a save) afterwards.
//
// The page's own calls go on untouched: the probes only call the bridge's
// invoke, as the page does.

const INSTALL = `
if (window.__pdvBench) return;
const host = window.pdvHost;
const epoch = (t) => performance.timeOrigin + t;
const bench = (window.__pdvBench = {
  late: [], gaps: [], keys: [], ops: {}, calls: {}, callErrors: [],
  looping: false, lastBlockAt: performance.now(), text: null,
});
bench.invoke = (command, args) => host.invoke(command, args);

// The main thread: a 10 ms timer, late by as long as the thread was held.
let lastTick = performance.now();
setInterval(() => {
  const now = performance.now();
  const late = now - lastTick - 10;
  lastTick = now;
  if (late > 16) bench.late.push([epoch(now), late]);
  if (late > 50) bench.lastBlockAt = now;
}, 10);

// Frames: the gap between two animation frames (every gap over 20 ms, so a
// goal of 33 ms for an idle page can be judged).
let lastFrame;
const frame = (time) => {
  if (lastFrame !== undefined && time - lastFrame > 20) bench.gaps.push([epoch(time), time - lastFrame]);
  lastFrame = time;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);

// Keys: from the key's event stamp to the frame after the field took it.
let pending = [];
const inSearch = (event) => event.target && event.target.id === 'pos-search';
document.addEventListener('keydown', (event) => {
  if (inSearch(event) && event.key === 'a' && !event.ctrlKey && !event.altKey && !event.metaKey) pending.push({ stamp: event.timeStamp, seen: performance.now() });
}, true);
document.addEventListener('input', (event) => {
  if (!inSearch(event) || pending.length === 0) return;
  const keys = pending;
  pending = [];
  requestAnimationFrame(() => {
    const drawn = performance.now();
    for (const key of keys) {
      // A stamp outside this page's clock (never seen so far) falls back to when the page saw the key.
      const stamp = key.stamp > 0 && key.stamp <= key.seen ? key.stamp : key.seen;
      bench.keys.push([epoch(stamp), drawn - stamp, epoch(drawn)]);
    }
  });
}, true);

// Enter in the search field, stamped as the key's event was: a search or a
// typed code is timed from the key the cashier pressed.
bench.enters = [];
document.addEventListener('keydown', (event) => {
  if (!inSearch(event) || event.key !== 'Enter') return;
  const now = performance.now();
  bench.enters.push(epoch(event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now));
}, true);

// Notes under \`id\` the first frame at which \`ready()\` holds, looking
// again at every change of the page: -1 once it holds, until that frame.
bench.drawn = {};
const watchFrame = (id, ready) => {
  bench.drawn[id] = null;
  const look = () => {
    if (bench.drawn[id] !== null || !ready()) return;
    observer.disconnect();
    const found = performance.now();
    bench.drawn[id] = -1;
    requestAnimationFrame(() => { bench.drawn[id] = epoch(Math.max(found, performance.now())); });
  };
  const observer = new MutationObserver(look);
  observer.observe(document, { childList: true, subtree: true, characterData: true });
  look();
};

// The first frame that shows an element matching \`css\` whose text is
// \`text\` (a result row's name, a cart line's name).
const textsOf = (css) => [...document.querySelectorAll(css)].map((node) => node.textContent);
bench.watchDrawn = (id, css, text) => watchFrame(id, () => textsOf(css).includes(text));

// The first frame at which the cart holds \`rows\` lines of \`units\` units in all.
const cartNow = () => {
  const lines = [...document.querySelectorAll('.cart-table tbody tr')];
  const units = lines.reduce((sum, row) => sum + Number(row.querySelector('.qty span')?.textContent ?? 0), 0);
  return { rows: lines.length, units };
};
bench.watchCart = (id, rows, units) =>
  watchFrame(id, () => {
    const cart = cartNow();
    return cart.rows === rows && cart.units === units;
  });

// Wheel steps that reached the result list, so a benchmark knows its
// pointer is over it.
bench.wheels = 0;
document.addEventListener('wheel', (event) => {
  if (event.target && event.target.closest && event.target.closest('.product-results')) bench.wheels += 1;
}, { capture: true, passive: true });

// Operations of the benchmark, started by one call and read by the next, so
// no WebDriver call waits longer than its own time-out.
const timed = async (work) => {
  const start = performance.now();
  const value = await work();
  const end = performance.now();
  return { ms: end - start, start: epoch(start), end: epoch(end), ...value };
};
bench.operations = {
  fetchText: (url, token) => timed(async () => {
    const answer = await fetch(url, { headers: { authorization: 'Bearer ' + token } });
    if (!answer.ok) throw new Error('the ERP answered ' + answer.status);
    bench.text = await answer.text();
    return { length: bench.text.length };
  }),
  getSnapshot: () => timed(async () => {
    const text = await bench.invoke('get_sync_snapshot', {});
    bench.text = text;
    return { kind: typeof text, length: typeof text === 'string' ? text.length : null };
  }),
  parse: () => timed(async () => ({ products: JSON.parse(bench.text).products.length })),
  // Drops the text fetched or read, so it holds no memory the page would not.
  forget: () => timed(async () => { bench.text = null; return {}; }),
  // The result list scrolled as a cashier scrolls it, a box's height a
  // frame, for \`pages\` frames (or to its end), then taken to its end
  // until its last row shows \`lastText\`: the frames' gaps are the probes'.
  scrollToEnd: (lastText, pages) => timed(() => new Promise((resolve, reject) => {
    const box = () => document.querySelector('.product-results');
    let paged = 0;
    let jumpedAt = null;
    const step = () => {
      const list = box();
      if (list === null) { reject(new Error('the result list is gone')); return; }
      if (jumpedAt === null && paged < pages && list.scrollTop + list.clientHeight < list.scrollHeight - 1) {
        list.scrollTop += list.clientHeight;
        paged += 1;
        requestAnimationFrame(step);
        return;
      }
      jumpedAt ??= performance.now();
      if ([...list.querySelectorAll('b')].some((node) => node.textContent === lastText)) {
        resolve({ pages: paged, toEndMs: performance.now() - jumpedAt });
        return;
      }
      if (performance.now() - jumpedAt > 120000) { reject(new Error('the list never showed ' + lastText + ' at its end')); return; }
      list.scrollTop = list.scrollHeight;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  })),
  save: (terminalId) => timed(async () => {
    await bench.invoke('save_sync_snapshot', { terminalId, payloadJson: bench.text });
    return {};
  }),
};
bench.start = (id, name, args) => {
  bench.ops[id] = { state: 'running' };
  Promise.resolve()
    .then(() => bench.operations[name](...args))
    .then(
      (value) => { bench.ops[id] = { state: 'done', ...value }; },
      (error) => { bench.ops[id] = { state: 'failed', error: String(error && error.message || error) }; });
};

// Short commands in a loop, one of each in flight, 20 ms apart.
const LOOPED = [
  ['get_sync_status', {}],
  ['append_local_log', { level: 'INFO', category: 'bench', message: 'Medição do tempo de resposta' }],
];
bench.startLoops = () => {
  if (bench.looping) return;
  bench.looping = true;
  for (const [command, args] of LOOPED) {
    bench.calls[command] ??= [];
    (async () => {
      while (bench.looping) {
        const start = performance.now();
        try {
          await bench.invoke(command, args);
        } catch (error) {
          bench.callErrors.push(command + ': ' + String(error));
        }
        bench.calls[command].push([epoch(start), performance.now() - start]);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    })();
  }
};
bench.stopLoops = () => { bench.looping = false; };
// Whether the main thread has gone \`ms\` without a block over 50 ms.
bench.calmFor = (ms) => performance.now() - bench.lastBlockAt >= ms;
// Whether the last \`count\` get_sync_status calls begun at \`since\` or later each took under \`ms\`.
bench.promptSince = (since, count, ms) => {
  const recent = (bench.calls.get_sync_status ?? []).filter(([at]) => at >= since);
  return recent.length >= count && recent.slice(-count).every(([, took]) => took < ms);
};
`;

// Installs the probes once per page.
export const installProbes = (session) => session.execute(INSTALL);

// Notes when the page first shows `text` (or, with a css selector, an element
// matching it), in epoch milliseconds at the frame that shows it; read with
// shownAt. `already` tells it was there when the watch began.
export function watchShown(session, { text, css }) {
  return session.execute(
    `const [text, css] = arguments;
     const shown = () => css ? document.querySelector(css) !== null : (document.body?.textContent ?? '').includes(text);
     const watch = (window.__pdvShown = { at: null, already: false });
     if (shown()) { watch.at = Date.now(); watch.already = true; return; }
     const observer = new MutationObserver(() => {
       if (watch.at !== null || !shown()) return;
       observer.disconnect();
       const found = performance.now();
       watch.at = -1;
       requestAnimationFrame(() => { watch.at = performance.timeOrigin + Math.max(found, performance.now()); });
     });
     observer.observe(document, { childList: true, subtree: true, characterData: true });`,
    text ?? null,
    css ?? null,
  );
}

export const shownAt = (session) =>
  session.execute('const w = window.__pdvShown; return w && w.at !== null && w.at > 0 ? { at: w.at, already: w.already } : null;');

// Notes the epoch milliseconds of the next click on the button whose text is `text`.
export const watchClick = (session, text) =>
  session.execute(
    `const text = arguments[0];
     window.__pdvClicked = null;
     document.addEventListener('click', (event) => {
       const button = event.target && event.target.closest && event.target.closest('button');
       if (button && button.textContent.trim() === text && window.__pdvClicked === null)
         window.__pdvClicked = performance.timeOrigin + event.timeStamp;
     }, { capture: true, once: false });`,
    text,
  );

export const clickedAt = (session) => session.execute('return window.__pdvClicked;');

let operationCount = 0;

// Runs one of the page-side operations (see `operations` above) and waits
// for its answer, polling; gives its record ({ ms, start, end, ... }).
export async function runInPage(session, until, name, ...args) {
  const id = `op-${++operationCount}`;
  const failed = (error) => {
    throw new Error(`the page's ${name}: ${error.message}`);
  };
  await session.execute('window.__pdvBench.start(arguments[0], arguments[1], arguments[2]);', id, name, args).catch(failed);
  const answer = await until(
    async () => {
      const op = await session.execute('return window.__pdvBench.ops[arguments[0]];', id).catch(failed);
      return op && op.state !== 'running' ? op : undefined;
    },
    { timeout: 600_000, every: 100 },
  );
  if (!answer) throw new Error(`the page's ${name} never answered`);
  if (answer.state === 'failed') throw new Error(`the page's ${name} failed: ${answer.error}`);
  return answer;
}

export const startLoops = (session) => session.execute('window.__pdvBench.startLoops();');
export const stopLoops = (session) => session.execute('window.__pdvBench.stopLoops();');
export const calmFor = (session, ms) => session.execute('return window.__pdvBench.calmFor(arguments[0]);', ms);
export const promptSince = (session, since, count, ms) =>
  session.execute('return window.__pdvBench.promptSince(arguments[0], arguments[1], arguments[2]);', since, count, ms);

// Everything recorded so far (the snapshot text itself stays in the page).
export const readRecords = (session) =>
  session.execute(
    `const b = window.__pdvBench;
     return { late: b.late, gaps: b.gaps, keys: b.keys, calls: b.calls, callErrors: b.callErrors.slice(0, 5) };`,
  );

// Watches for the first frame that shows `text` in an element matching `css`; read with drawnAt.
export const watchDrawn = (session, id, css, text) =>
  session.execute('window.__pdvBench.watchDrawn(arguments[0], arguments[1], arguments[2]);', id, css, text);

// The epoch milliseconds of that frame, null until it has come.
export const drawnAt = (session, id) =>
  session.execute('const at = window.__pdvBench.drawn[arguments[0]]; return at !== null && at > 0 ? at : null;', id);

// The epoch milliseconds of each Enter pressed in the search field so far.
export const entersSoFar = (session) => session.execute('return window.__pdvBench.enters;');

// Watches for the first frame at which the cart holds `rows` lines of `units` units; read with drawnAt.
export const watchCart = (session, id, rows, units) =>
  session.execute('window.__pdvBench.watchCart(arguments[0], arguments[1], arguments[2]);', id, rows, units);

// How far the page's stamps (its time origin plus its monotonic clock) run
// ahead of the wall clock, in milliseconds: taken off a page stamp before it
// is held against a key's sending, which the typist stamps on the wall clock.
export const pageClockAhead = (session) => session.execute('return performance.timeOrigin + performance.now() - Date.now();');

// The wheel steps the result list has had so far.
export const wheelsSoFar = (session) => session.execute('return window.__pdvBench.wheels;');

// Where the result list's middle is on the display, in its pixels, and
// whether its rows hold a control to take the focus from (the End key is
// the list's own once a row has it).
export const resultListPlace = (session) =>
  session.execute(`const box = document.querySelector('.product-results');
    if (box === null) return null;
    const rect = box.getBoundingClientRect();
    const left = window.screenX + (window.outerWidth - window.innerWidth) / 2;
    const top = window.screenY + (window.outerHeight - window.innerHeight);
    return { x: Math.round(left + rect.left + rect.width / 2), y: Math.round(top + rect.top + rect.height / 2) };`);

// Gives the first drawn row's control the focus, as a Tab from the search
// field would, so the End key then pressed on the display is the list's.
export const focusFirstRow = (session) =>
  session.execute(`const control = document.querySelector('.product-results li[data-index="0"] button, .product-results li[data-index="0"] select');
    if (control === null) return false;
    control.focus({ preventScroll: true });
    return document.activeElement === control;`);

// Drops the records, keeping the probes running.
export const clearRecords = (session) =>
  session.execute(
    `const b = window.__pdvBench;
     b.late = []; b.gaps = []; b.keys = []; b.callErrors = []; b.enters = [];
     for (const name of Object.keys(b.calls)) b.calls[name] = [];`,
  );
