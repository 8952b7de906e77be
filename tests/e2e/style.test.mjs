// The style sheet in the real window: the same journey and the same rules
// as the chromium check (web/test/browser/style.test.mjs), here inside the
// host's web view through WebKitWebDriver, at every size the window can take
// (it cannot shrink below 1024 x 640, so the narrow breakpoints are chromium's
// alone), in keyboard and touch mode. Pictures go to the screenshot folder.
//
// Run by CTest (which passes PDV_AUTOMATION_BINARY); exits 77 (skipped) only
// when no virtual display can start.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { KEY, openProgram, startErp, until } from './harness.mjs';
import { journeyEnvironment, journeySteps } from './journeySteps.mjs';
import { walkEveryScreen } from '../../web/test/browser/styleJourney.mjs';

const { binary, screen } = await journeyEnvironment();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let erp;
let program;
const session = () => program.session;

const { hostCommand } = journeySteps(session);
// The page's own command, through its bridge, as the page calls it.
const setFullscreen = (fullscreen) => hostCommand('set_fullscreen', { fullscreen });

const innerSize = () => session().execute('return [window.innerWidth, window.innerHeight]');

// Asks for a state of the window and waits for the page to show it. On
// loaded cores the window manager now and then leaves such a request
// unanswered (once in a soak the window stayed full screen through two
// minutes after the page had asked to leave it), so a request the page does
// not see answered is reported and asked once more; one that is not answered
// twice fails the journey, as a program that never changes its window must.
async function askUntil(what, ask, answered) {
  await ask();
  if (await until(answered)) return;
  console.log(`# ${what} was asked of the window and not answered; asked again`);
  await ask();
  await until(answered);
}

// The page's own command, and a failure it answers stops the journey.
async function askFullscreen(fullscreen) {
  const answer = await setFullscreen(fullscreen);
  assert.ok(answer.ok, `set_fullscreen(${fullscreen}) failed: ${answer.error}`);
}

// The window at an inner size of width x height: full screen for the
// screen's own size, else a normal window whose rectangle is the page's size
// plus whatever the window manager adds around the page (measured on the
// window as it is). The page itself may ask for full screen while it boots,
// so the state is read back, never assumed.
async function resize(width, height) {
  const sized = ([innerWidth, innerHeight]) => innerWidth === width && innerHeight === height;
  const reached = async () => sized(await innerSize());
  if (await reached()) return;
  if (width === 1920 && height === 1080) {
    await askUntil('full screen', () => askFullscreen(true), reached);
  } else {
    const [currentWidth, currentHeight] = await innerSize();
    if (currentWidth === 1920 && currentHeight === 1080) {
      await askUntil('leaving full screen', () => askFullscreen(false), async () => (await innerSize())[0] !== 1920);
    }
    await askUntil(`a window of ${width} x ${height}`, async () => {
      const [rect, [innerWidth, innerHeight]] = [await session().windowRect(), await innerSize()];
      await session().setWindowRect({ width: width + rect.width - innerWidth, height: height + rect.height - innerHeight });
    }, reached);
  }
  assert.deepEqual(await innerSize(), [width, height], `the window did not reach ${width} x ${height}`);
}

// The keys the page hears on the window whatever else listens: the scanner
// takes an Enter or a Tab that ends what it reads as a scan, no other key.
const KEYS_THE_WINDOW_SEES = new Set(['Escape', 'F1', 'F2', 'F3', 'F4', 'F6', 'F9', 'F10', 'F11']);

// How often the page's window has heard a key, counted before any of the
// page's own listeners can act on it; the count starts with each document.
const keysSeen = (key) =>
  session().execute(
    `const key = arguments[0];
     if (!window.styleKeysSeen) {
       window.styleKeysSeen = {};
       window.addEventListener('keydown', (event) => {
         window.styleKeysSeen[event.key] = (window.styleKeysSeen[event.key] ?? 0) + 1;
       }, true);
     }
     return window.styleKeysSeen[key] ?? 0;`,
    key,
  );

// What a lost key's report needs: where the keyboard was.
const keyboardState = () =>
  session().execute(
    `const active = document.activeElement;
     return JSON.stringify({ focus: document.hasFocus(), active: active ? active.outerHTML.slice(0, 120) : null });`,
  );

// The journey's driver over the WebDriver session.
function windowDriver() {
  let marks = 0;
  // Marks the first shown match of a query with a unique attribute, so
  // WebDriver's own click (a real pointer click) can find it.
  // A disabled control takes no click, so the match waits (up to
  // WAIT.control) for one the page has enabled: the page may still be
  // finishing an operation.
  const mark = async (script, ...args) => {
    const id = `style-${++marks}`;
    const find = () => session().execute(
      `const [id, ...rest] = arguments;
       const element = (function () { ${script} }).apply(null, rest);
       if (!element) return false;
       element.setAttribute('data-style-target', id);
       return true;`,
      id,
      ...args,
    );
    const found = await until(find, { every: 100 });
    if (!found) throw new Error(`nothing enabled to click for ${JSON.stringify(args)}`);
    return `[data-style-target="${id}"]`;
  };
  // For a click, the match must also be where the pointer lands: at rest
  // (the same box at two looks in a row: a window just resized, a list just
  // loaded or a notice just shown moves it) and not covered at its centre.
  const markForClick = async (script, ...args) => {
    const id = `style-${++marks}`;
    const find = () => session().execute(
      `const [id, ...rest] = arguments;
       const element = (function () { ${script} }).apply(null, rest);
       if (!element) return false;
       let box = element.getBoundingClientRect();
       const inView = (x, y) => x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight;
       if (!inView(box.left + box.width / 2, box.top + box.height / 2)) {
         element.scrollIntoView({ block: 'center', inline: 'nearest' });
         box = element.getBoundingClientRect();
       }
       const place = [box.left, box.top, box.width, box.height].join(' ');
       const atRest = element.getAttribute('data-style-place') === place;
       element.setAttribute('data-style-place', place);
       const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
       if (!atRest || top === null || !element.contains(top)) return false;
       element.setAttribute('data-style-target', id);
       return true;`,
      id,
      ...args,
    );
    const found = await until(find, { every: 100 });
    if (!found) {
      const covering = await session().execute(
        `const element = (function () { ${script} }).apply(null, arguments);
         if (!element) return 'nothing enabled';
         const box = element.getBoundingClientRect();
         const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
         return top === null ? 'nothing (outside the window)' : top.outerHTML.slice(0, 200);`,
        ...args,
      );
      throw new Error(`nothing to click at rest for ${JSON.stringify(args)}: at its centre is ${covering}`);
    }
    return `[data-style-target="${id}"]`;
  };
  const shownMatch = `const [css] = arguments;
    return Array.from(document.querySelectorAll(css)).find((node) => node.getClientRects().length > 0 && !node.disabled);`;
  return {
    engine: 'webkit',
    minimum: { width: 1024, height: 640 },
    resize,
    evaluate: (fn, arg) => session().execute(`return (${fn.toString()})(arguments[0]);`, arg),
    click: async (css) => session().click(await markForClick(shownMatch, css)),
    clickButton: async (text, scope = 'body') =>
      session().click(
        await markForClick(
          `const [scope, text] = arguments;
           return Array.from(document.querySelectorAll(scope + ' button'))
             .find((node) => node.getClientRects().length > 0 && !node.disabled && node.textContent.includes(text));`,
          scope,
          text,
        ),
      ),
    fill: async (css, text) => {
      const target = await mark(shownMatch, css);
      await session().type(target, text, { clear: true });
      // A cleared field's change reaches the page only with the next key;
      // check the field holds exactly the text.
      const value = await session().execute(`return document.querySelector(arguments[0]).value;`, target);
      if (value !== text) {
        await session().execute(`const node = document.querySelector(arguments[0]); node.select();`, target);
        await session().type(target, text);
      }
    },
    select: async (css, value) => session().click(await mark(`const [css, value] = arguments;
      return Array.from(document.querySelectorAll(css + ' option')).find((node) => node.value === value);`, css, value)),
    press: async (key) => {
      // A key reaches the page only while its window has the keyboard; after
      // full screen the window manager hands it back a moment later.
      const focused = await until(() => session().execute('return document.hasFocus()'));
      assert.ok(focused, `the window never had the keyboard for ${key}`);
      if (!KEYS_THE_WINDOW_SEES.has(key)) {
        await session().press(KEY[key] ?? key);
        await sleep(50);
        return;
      }
      // Done once the page has the key: the journey's next look then sees
      // what the key did, and a key that never reached the page is told
      // apart from one the page dropped.
      const before = await keysSeen(key);
      await session().press(KEY[key]);
      if (await until(async () => (await keysSeen(key)) > before)) return;
      console.log(`# ${key} never reached the page; the window says ${await keyboardState()}`);
      await session().press(KEY[key]);
      assert.ok(await until(async () => (await keysSeen(key)) > before), `${key} never reached the page, pressed twice`);
    },
    screenshot: (name) => session().screenshot(`${name}-webkit`),
    // Done once the new document has loaded: the old one is marked first.
    // While the page navigates a script may find no document to run in, so
    // a failed look in that time is a look at a page not yet there.
    reload: async () => {
      await session().execute('window.styleBeforeReload = true; location.reload();');
      const loaded = await until(() =>
        session()
          .execute('return window.styleBeforeReload !== true && document.readyState === "complete";')
          .catch(() => false),
      );
      assert.ok(loaded, 'the page never came back after the reload');
    },
    close: async () => {},
  };
}

before(async () => {
  erp = await startErp();
  program = await openProgram(screen.display, binary);
});
after(async () => {
  // The program may still be writing its caches while its folder goes: a
  // folder left behind in the temporary folder is no fault of the style.
  await program?.close().catch((error) => console.log(`# cleaning up: ${error.message}`));
  await erp?.close();
  screen.stop();
});

test('every screen keeps the style sheet\'s geometry, colours and layers at every window size, in both input modes', async () => {
  const missing = [];
  const faults = await walkEveryScreen(windowDriver(), erp, { missing });
  for (const name of missing) console.log(`# not drawn by the page yet: ${name}`);
  assert.deepEqual(faults, []);
});
