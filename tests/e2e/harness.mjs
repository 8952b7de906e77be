// What the end-to-end tests stand on: a virtual display (Xvfb) with a window
// manager, WebKitWebDriver, and a small WebDriver client over plain HTTP.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startFakeErp } from '../../web/test/fake-erp/fakeErp.mjs';
import { REPAINT_UNTIL_SCREENSHOT, STOP_REPAINT } from './screenshotRepaint.mjs';

export { OPERATOR, TERMINAL_ID, COMPANY_ID, BUSINESS_UNIT_ID, TENANT_ID } from '../../web/test/fake-erp/seed.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// Where every journey leaves a picture of each screen it visits.
export const SCREENSHOT_DIR = process.env.PDV_SCREENSHOT_DIR ?? join(repository, 'build', 'debug', 'tests', 'e2e', 'screenshots');

export const SKIP = 77; // CTest's SKIP_RETURN_CODE

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A port on 127.0.0.1 that nothing listens on now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A keyboard stamps each key as it is pressed, whatever else the machine is
// doing (the kernel stamps a real device's keys when they arrive). On the
// virtual display the X server stamps a key when it takes the typist's
// request, so both run ahead of the rest of the machine where the user may
// raise them (root), and a scan's keys keep a scanner's pace on two busy cores.
function asInputDevice(program, args) {
  return process.getuid?.() === 0 ? ['nice', ['-n', '-15', program, ...args]] : [program, args];
}

// Starts Xvfb on a free display; null when no display can start.
export async function startDisplay() {
  if (spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) return null;
  const xvfb = spawn(...asInputDevice('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp']), {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const display = await new Promise((resolve) => {
    let text = '';
    const timer = setTimeout(() => resolve(null), WAIT.control);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.once('exit', () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
  if (display == null) {
    xvfb.kill();
    return null;
  }
  const children = [xvfb];
  // Full screen needs a window manager that honours it.
  if (spawnSync('sh', ['-c', 'command -v openbox']).status === 0) {
    const env = { ...process.env, DISPLAY: display };
    const manager = { child: undefined, errors: '', starts: 0 };
    // A manager that ends before it has taken the display (one that reached a
    // server going away under the same number, as the journeys' displays come
    // and go side by side) is started again; its own words go into the error.
    const startManager = () => {
      manager.starts += 1;
      const child = spawn('openbox', ['--sm-disable'], { stdio: ['ignore', 'ignore', 'pipe'], env });
      child.stderr.on('data', (chunk) => {
        manager.errors = (manager.errors + chunk).slice(-2000);
      });
      child.once('exit', (code, signal) => {
        manager.errors += `\n[openbox ended: ${signal ?? code}]`;
        if (manager.child === child) manager.child = undefined;
      });
      manager.child = child;
      children.push(child);
    };
    startManager();
    // The window manager has taken the display once it names its window on
    // the root window (as every EWMH manager does).
    const managing = () => {
      if (spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8', env }).stdout?.includes('window id')) return true;
      if (manager.child === undefined && manager.starts < 5) startManager();
      return false;
    };
    if (!(await until(managing, { every: 100 }))) {
      for (const child of children.reverse()) child.kill();
      throw new Error(`openbox did not take the display ${display} in ${WAIT.control} ms (started ${manager.starts} times): ${manager.errors.trim()}`);
    }
  }
  return {
    display,
    stop() {
      for (const child of children.reverse()) child.kill();
    },
  };
}

// The program's web processes may still be writing their caches (the shader
// cache) for a while after the session is closed: retry, and when the folder
// still cannot go, leave it in the temporary folder with a warning rather than
// fail the journey in its cleanup (a throw there would also skip stopping the
// fake ERP and the display, and the run would hang until its time-out).
function removeFolder(folder) {
  try {
    rmSync(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  } catch (error) {
    console.warn(`# left ${folder} behind: ${error?.message ?? error}`);
  }
}

class WebDriverError extends Error {}

// A fresh folder for the program's data and config (see startDriver).
export function freshHome() {
  return mkdtempSync(join(tmpdir(), 'pdv-e2e-'));
}

// The environment of a program under test on `display`: its data, config and
// cache folders inside `home`, so it never sees the user's own terminal.
export function programEnvironment(display, home) {
  return {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    GDK_BACKEND: 'x11',
    WAYLAND_DISPLAY: '',
    // The web view paints on the CPU: on the virtual display its GPU painting
    // runs on Mesa's software rasteriser, whose painting threads now and then
    // crash the page's process (seen in the kernel log as SkiaGPUWorker
    // segfaults in swrast_dri.so), and the journey then loses its page.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
  };
}

// One WebKitWebDriver with its own data and config folders, so the program
// under test never sees the user's own terminal. With `home` the folders are
// the ones given and are kept on stop (a restart of the same terminal);
// without it they are fresh and removed on stop.
export async function startDriver(display, { home: keptHome } = {}) {
  const port = await freePort();
  const home = keptHome ?? freshHome();
  const env = programEnvironment(display, home);

  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'pipe', 'pipe'], env });
  let log = '';
  driver.stdout.on('data', (chunk) => (log += chunk));
  driver.stderr.on('data', (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;
  const ready = await until(
    () => fetch(`${base}/status`).then((status) => status.ok, () => false),
    { timeout: WAIT.screen, every: 100 },
  );
  if (!ready) {
    driver.kill();
    throw new Error(`WebKitWebDriver did not answer on ${base} in ${WAIT.screen} ms: ${log}`);
  }
  return {
    base,
    home,
    display,
    driverPid: driver.pid,
    log: () => log,
    stop() {
      driver.kill();
      if (keptHome === undefined) removeFolder(home);
    },
  };
}

// How long a step waits for the state it needs before it fails: long enough
// for the slowest machine the journeys run on (two busy cores, where the web
// process starts cold and a screen takes tens of seconds to draw). A step
// ends as soon as its state is reached, so a long limit costs nothing on a
// fast machine; it only makes a true fault take longer to report.
//   control  a control enabled, a line drawn, a dialog opened or closed, a
//            file written; the least any step of a journey waits
//   screen   a screen after a sign-in, an activation, a start or a restart
export const WAIT = Object.freeze({ control: 60_000, screen: 120_000 });

// No WebDriver command takes this long unless the window hung: fail with the
// command's name rather than sit until the test's own time-out. A new
// session starts the program, which on two busy cores is the slowest command.
const COMMAND_LIMIT_MS = 120_000;

async function call(method, url, body) {
  const response = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_LIMIT_MS),
  }).catch((error) => {
    throw new WebDriverError(`${method} ${url}: ${error.name === 'TimeoutError' ? `no answer in ${COMMAND_LIMIT_MS} ms` : error.message}`);
  });
  const answer = await response.json();
  if (!response.ok) throw new WebDriverError(`${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

// WebDriver's key values for the keys the page listens to.
export const KEY = Object.freeze({
  Escape: '\uE00C',
  Enter: '\uE007',
  Tab: '\uE004',
  Backspace: '\uE003',
  F1: '\uE031',
  F2: '\uE032',
  F3: '\uE033',
  F4: '\uE034',
  F6: '\uE036',
  F9: '\uE039',
  F10: '\uE03A',
  F11: '\uE03B',
});

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export async function newSession(driver, binary, args = []) {
  const value = await call('POST', `${driver.base}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
  });
  const at = `${driver.base}/session/${value.sessionId}`;
  const find = async (css) => (await call('POST', `${at}/element`, { using: 'css selector', value: css }))[ELEMENT];
  return {
    // The virtual display the window is on.
    display: driver.display,
    // A PNG of the window under SCREENSHOT_DIR/<name>.png; gives its path.
    async screenshot(name) {
      // Let the window paint what the page has just drawn.
      await call('POST', `${at}/execute/async`, { script: REPAINT_UNTIL_SCREENSHOT, args: [] }).catch(() => {});
      const png = await call('GET', `${at}/screenshot`).finally(() =>
        call('POST', `${at}/execute/sync`, { script: STOP_REPAINT, args: [] }).catch(() => {}),
      );
      mkdirSync(SCREENSHOT_DIR, { recursive: true });
      const file = join(SCREENSHOT_DIR, `${name}.png`);
      writeFileSync(file, Buffer.from(png, 'base64'));
      return file;
    },
    // Real input, as the cashier gives it: a click on the first match, text
    // typed into it (cleared first when asked), keys pressed on the page.
    click: async (css) => call('POST', `${at}/element/${await find(css)}/click`, {}),
    type: async (css, text, { clear = false } = {}) => {
      const element = await find(css);
      if (clear) await call('POST', `${at}/element/${element}/clear`, {});
      return call('POST', `${at}/element/${element}/value`, { text });
    },
    press: (...keys) =>
      call('POST', `${at}/actions`, {
        actions: [
          {
            type: 'key',
            id: 'keyboard',
            actions: keys.flatMap((key) => [
              { type: 'keyDown', value: key },
              { type: 'keyUp', value: key },
            ]),
          },
        ],
      }).then(() => call('DELETE', `${at}/actions`)),
    // The visible text of the page (or of the first match), '' when none.
    text: (css = 'body') =>
      call('POST', `${at}/execute/sync`, {
        script: 'const node = document.querySelector(arguments[0]); return node ? node.innerText : "";',
        args: [css],
      }),
    // The page's modal alert: its text (null when none is open), and its OK.
    alertText: () => call('GET', `${at}/alert/text`).catch(() => null),
    acceptAlert: () => call('POST', `${at}/alert/accept`, {}),
    exists: (css) =>
      call('POST', `${at}/execute/sync`, { script: 'return document.querySelector(arguments[0]) !== null;', args: [css] }),
    capabilities: value.capabilities,
    url: () => call('GET', `${at}/url`),
    title: () => call('GET', `${at}/title`),
    windowRect: () => call('GET', `${at}/window/rect`),
    setWindowRect: (rect) => call('POST', `${at}/window/rect`, rect),
    execute: (script, ...args) => call('POST', `${at}/execute/sync`, { script, args }),
    // `script` gets `done` as its last argument.
    executeAsync: (script, ...args) => call('POST', `${at}/execute/async`, { script, args }),
    // Ends the session (and with it the program); gives the failure, null when none.
    close: () => call('DELETE', at).then(() => null, (error) => error),
  };
}

// Waits until `probe` gives a value other than undefined/false/null, and
// gives that value (or the last one when the limit passes). Every wait of a
// journey is for a state the cashier waits for, so a shorter `timeout` than
// WAIT.control is raised to it: a limit written for a fast machine must not
// fail a slow one.
export async function until(probe, { timeout = WAIT.control, every = 50 } = {}) {
  const end = Date.now() + Math.max(timeout, WAIT.control);
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > end) return value;
    await sleep(every);
  }
}

// The PostScript a file-backed queue of the private CUPS server wrote, once
// the whole document is in the file (written at `since` or later); undefined
// when none came. The driver's document ends on a line "%%EOF", and the same
// text stands inside its prolog too, so a file still being written on a busy
// machine can hold "%%EOF" well before its pages.
export function printedDocument(path, { since = 0 } = {}) {
  return until(() => {
    if (!existsSync(path) || statSync(path).mtimeMs < since) return undefined;
    const content = readFileSync(path, 'latin1');
    return /(^|\n)%%EOF[\s\x04]*$/.test(content) ? content : undefined;
  }, { timeout: 90000, every: 200 });
}

// Waits until the page (or the first match of `css`) shows `text`; throws
// with what it shows instead.
export async function untilText(session, text, { css = 'body', timeout = WAIT.control } = {}) {
  const seen = await until(async () => {
    const shown = await session.text(css).catch(() => '');
    return shown.includes(text) ? shown : undefined;
  }, { timeout, every: 100 });
  if (seen === undefined) {
    throw new Error(`"${text}" never appeared in ${css}; it shows: ${JSON.stringify(await session.text(css).catch(() => ''))}`);
  }
  return seen;
}

// The program on one data folder: started through its own driver, and
// restarted on the same folder (the terminal as it was left) or not.
//   const program = await openProgram(screen.display, binary);          // a fresh terminal
//   await program.restart();                                             // same folders, new process
//   await program.close();                                               // ends it, removes a fresh folder
// With { home } it runs on a folder the caller keeps.
export async function openProgram(display, binary, { home } = {}) {
  const folder = home ?? freshHome();
  let driver = await startDriver(display, { home: folder });
  let session = await newSession(driver, binary);
  const program = {
    home: folder,
    dataFolder: join(folder, 'data'),
    get session() {
      return session;
    },
    get driver() {
      return driver;
    },
    async restart() {
      await endProgram(driver, session, binary);
      driver = await startDriver(display, { home: folder });
      session = await newSession(driver, binary);
      return session;
    },
    async close() {
      await endProgram(driver, session, binary);
      if (home === undefined) removeFolder(folder);
    },
  };
  return program;
}

// The last `count` lines of a text, each behind "# " as the test's notes are.
const lastLines = (text, count) =>
  text
    .trimEnd()
    .split('\n')
    .slice(-count)
    .map((line) => `#   ${line}`)
    .join('\n');

// Ends the program under `driver` and waits until its process is gone, so a
// new one may open the same data folder. The driver ends it with the session
// (it asks the window to close, and the program ends with its window: e2e.window
// holds that); when it cannot (a program that hangs, a window the driver has
// lost), the program would run on unseen, so it is ended as the system ends
// a program (SIGTERM), and that is said in the output.
async function endProgram(driver, session, binary) {
  const running = programPid(driver.driverPid, binary);
  const closing = await session.close();
  driver.stop();
  if (running === null) {
    // The program was gone before its session: what it and the driver last
    // said is the only trace of why.
    const why = closing !== null ? ` (${closing.message})` : '';
    console.log(`# the program had ended before its session${why}; the driver's last output:\n${lastLines(driver.log(), 40)}`);
    return;
  }
  const gone = () => until(() => !processExists(running), { timeout: WAIT.screen });
  if (closing !== null) {
    console.log(`# the session could not be ended (${closing.message}): the program (process ${running}) is ended with SIGTERM`);
    signal(running, 'SIGTERM');
  }
  if (!(await gone())) {
    const threads = threadStates(running);
    signal(running, 'SIGKILL');
    throw new Error(`the program (process ${running}) still ran ${WAIT.screen} ms after its session was ended; its threads waited in: ${threads}`);
  }
}

// The fake ERP on 127.0.0.1 for a journey. Seed it through `erp.state`,
// script routes with `erp.script(...)`, switch failures with `erp.fail(...)`
// (see web/test/fake-erp/fakeErp.mjs). `port` pins the port, so a terminal
// configured with its address finds it again after `stopErp` + `startErp`.
// The renewal cookie is cross-site for the page (its origin is the private
// scheme), so it is sent with SameSite=None, and kept for 30 days as a
// renewal cookie is, unless told otherwise.
export async function startErp({ port, refreshCookieAttributes = 'Path=/; HttpOnly; SameSite=None; Max-Age=2592000' } = {}) {
  const erp = await startFakeErp({ port, refreshCookieAttributes });
  erp.port = Number(new URL(erp.origin).port);
  return erp;
}

// Keys typed on the display's keyboard in one burst, as a keyboard-wedge
// scanner types a code and ends it with Enter: the display server stamps each
// key as it takes it, so the keys are milliseconds apart whatever the page is
// doing. (WebDriver's key actions wait for the page to take each key before
// the next, and on a loaded machine that alone can part the keys of a scan by
// more than the scanner's gap.) The typist is keyboard_burst, built beside the
// automation build (or where PDV_KEYBOARD_BURST names it), which hands the
// server every key in one write; where it is not built, xdotool, which asks
// the server something between two keys and so is stamped late now and then
// on a busy display. A carriage return in `text` is typed as Enter.
// With `keyDelayMs` the keys go out that far apart, as a scanner sends them.
// Gives, for each character, the epoch milliseconds at which its key was sent
// (keyboard_burst only; null with xdotool, which does not say).
export function keyboardTypist() {
  const built =
    process.env.PDV_KEYBOARD_BURST ??
    (process.env.PDV_AUTOMATION_BINARY === undefined ? undefined : join(dirname(process.env.PDV_AUTOMATION_BINARY), 'keyboard_burst'));
  return built !== undefined && existsSync(built) ? built : null;
}
export function typeOnKeyboard(display, text, { keyDelayMs = 0 } = {}) {
  const typist = keyboardTypist();
  const [program, args] =
    typist !== null
      ? [typist, keyDelayMs > 0 ? ['--delay', String(keyDelayMs), text] : [text]]
      : ['xdotool', ['type', '--delay', String(keyDelayMs), text]];
  const typed = spawnSync(...asInputDevice(program, args), {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  });
  if (typed.status !== 0) throw new Error(`${program} could not type on ${display}: ${typed.error?.message ?? typed.stderr}`);
  return typist !== null ? typed.stdout.trim().split('\n').map(Number) : null;
}

// Sends a signal to a process that may have ended meanwhile.
function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch (error) {
    if (error.code !== 'ESRCH') throw error;
  }
}

// What each thread of a process is doing: its name, state and the kernel call
// it waits in, for a message about a process that does not end.
function threadStates(pid) {
  const found = spawnSync('ps', ['-L', '-o', 'comm=,stat=,wchan:32=', '-p', String(pid)], { encoding: 'utf8' });
  return found.stdout.trim().split('\n').map((line) => line.trim().replace(/\s+/g, ' ')).join('; ');
}

// Whether a process still runs (a zombie waiting for its parent counts as gone).
export function processExists(pid) {
  const found = spawnSync('ps', ['-o', 'stat=', '-p', String(pid)], { encoding: 'utf8' });
  const state = found.stdout.trim();
  return state !== '' && !state.startsWith('Z');
}

// The program's process under a driver: the driver's child running `binary`.
export function programPid(driverPid, binary) {
  const found = spawnSync('pgrep', ['-P', String(driverPid), '-f', binary], { encoding: 'utf8' });
  const pid = Number(found.stdout.trim().split('\n')[0]);
  return Number.isFinite(pid) && pid > 0 ? pid : null;
}
