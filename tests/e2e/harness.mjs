// What the end-to-end tests stand on: a virtual display (Xvfb) with a window
// manager, WebKitWebDriver, and a small WebDriver client over plain HTTP.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const SKIP = 77; // CTest's SKIP_RETURN_CODE

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts Xvfb on a free display; null when no display can start.
export async function startDisplay() {
  if (spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) return null;
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const display = await new Promise((resolve) => {
    let text = '';
    const timer = setTimeout(() => resolve(null), 10000);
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
    children.push(spawn('openbox', ['--sm-disable'], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } }));
    await sleep(500);
  }
  return {
    display,
    stop() {
      for (const child of children.reverse()) child.kill();
    },
  };
}

class WebDriverError extends Error {}

// One WebKitWebDriver with its own data and config folders, so the program
// under test never sees the user's own terminal.
export async function startDriver(display) {
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), 'pdv-e2e-'));
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    GDK_BACKEND: 'x11',
    WAYLAND_DISPLAY: '',
  };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'pipe', 'pipe'], env });
  let log = '';
  driver.stdout.on('data', (chunk) => (log += chunk));
  driver.stderr.on('data', (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      const status = await fetch(`${base}/status`);
      if (status.ok) break;
    } catch {
      await sleep(100);
    }
  }
  return {
    base,
    home,
    driverPid: driver.pid,
    log: () => log,
    stop() {
      driver.kill();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

async function call(method, url, body) {
  const response = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new WebDriverError(`${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

export async function newSession(driver, binary) {
  const value = await call('POST', `${driver.base}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
  });
  const at = `${driver.base}/session/${value.sessionId}`;
  return {
    capabilities: value.capabilities,
    url: () => call('GET', `${at}/url`),
    title: () => call('GET', `${at}/title`),
    windowRect: () => call('GET', `${at}/window/rect`),
    setWindowRect: (rect) => call('POST', `${at}/window/rect`, rect),
    execute: (script, ...args) => call('POST', `${at}/execute/sync`, { script, args }),
    // `script` gets `done` as its last argument.
    executeAsync: (script, ...args) => call('POST', `${at}/execute/async`, { script, args }),
    close: () => call('DELETE', at).catch(() => {}),
  };
}

// Waits until `probe` gives a value other than undefined/false.
export async function until(probe, { timeout = 10000, every = 50 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > end) return value;
    await sleep(every);
  }
}

// The program's process under a driver: the driver's child running `binary`.
export function programPid(driverPid, binary) {
  const found = spawnSync('pgrep', ['-P', String(driverPid), '-f', binary], { encoding: 'utf8' });
  const pid = Number(found.stdout.trim().split('\n')[0]);
  return Number.isFinite(pid) && pid > 0 ? pid : null;
}
