// The terminal on a virtual display, as scripts/start opens it there. The
// program as shipped cannot be asked what it shows, so this starts its
// automation build (the same program, whose window also accepts a WebDriver
// session) through WebKitWebDriver, waits until the page has left its loading
// screens for the first screen after them (sign-in, activation, recovery or
// the counter), saves a screenshot of it, and keeps the terminal running until
// Ctrl-C or until its window goes away. The data folders are the user's own,
// as the program's would be.
//
//   node scripts/first-screen.mjs <automation binary> <screenshot.png>
//
// DISPLAY names the display to open the window on.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname } from 'node:path';

import { REPAINT_UNTIL_SCREENSHOT, STOP_REPAINT } from '../tests/e2e/screenshotRepaint.mjs';

const [binary, screenshot] = process.argv.slice(2);
if (binary === undefined || screenshot === undefined || !process.env.DISPLAY) {
  console.error('usage: DISPLAY=:n node scripts/first-screen.mjs <automation binary> <screenshot.png>');
  process.exit(2);
}

// A cold start on two busy cores takes tens of seconds before the first screen.
const FIRST_SCREEN_LIMIT_MS = 120_000;
const ELEMENT_LIMIT_MS = 120_000;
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

async function call(method, url, body) {
  const response = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(ELEMENT_LIMIT_MS),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

const port = await freePort();
const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
  stdio: ['ignore', 'ignore', 'inherit'],
  // As in the end-to-end tests: the window on X11, and the page painted on
  // the CPU, since Mesa's software rasteriser of a virtual display now and
  // then crashes the page's process when the web view paints on the GPU.
  env: { ...process.env, GDK_BACKEND: 'x11', WAYLAND_DISPLAY: '', WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' },
});
const base = `http://127.0.0.1:${port}`;
let session;

async function stop(code) {
  if (session !== undefined) await call('DELETE', session).catch(() => undefined);
  driver.kill();
  process.exit(code);
}
process.on('SIGINT', () => void stop(0));
process.on('SIGTERM', () => void stop(0));
driver.once('exit', (code) => {
  console.error(`WebKitWebDriver ended (${code})`);
  process.exit(1);
});

for (let start = Date.now(); ; await sleep(100)) {
  if (await fetch(`${base}/status`).then((status) => status.ok, () => false)) break;
  if (Date.now() - start > ELEMENT_LIMIT_MS) {
    console.error(`WebKitWebDriver did not answer on ${base}`);
    await stop(1);
  }
}

const created = await call('POST', `${base}/session`, {
  capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
}).catch(async (error) => {
  console.error(`the program did not start: ${error.message}`);
  return stop(1);
});
session = `${base}/session/${created.sessionId}`;

// The page's loading screens: the markup of index.html until the page's
// script draws, then the shell's own while it opens the local database.
const onFirstScreen = `
  const root = document.getElementById('root');
  return root !== null && root.firstElementChild !== null
    && document.querySelector('.loading-screen') === null
    && !root.innerText.includes('Iniciando TORVIN PDV');`;
let reached = false;
for (let start = Date.now(); Date.now() - start < FIRST_SCREEN_LIMIT_MS; await sleep(250)) {
  reached = await call('POST', `${session}/execute/sync`, { script: onFirstScreen, args: [] }).catch(() => false);
  if (reached) break;
}
// The window painted what the page drew, and painting until the picture is taken.
await call('POST', `${session}/execute/async`, { script: REPAINT_UNTIL_SCREENSHOT, args: [] }).catch(() => undefined);
const png = await call('GET', `${session}/screenshot`).finally(() =>
  call('POST', `${session}/execute/sync`, { script: STOP_REPAINT, args: [] }).catch(() => undefined),
);
mkdirSync(dirname(screenshot), { recursive: true });
writeFileSync(screenshot, Buffer.from(png, 'base64'));

if (reached) {
  console.log(`TORVIN PDV is running on the virtual display ${process.env.DISPLAY}; screenshot: ${screenshot} (Ctrl-C stops it)`);
} else {
  const shown = await call('POST', `${session}/execute/sync`, { script: 'return document.body.innerText;', args: [] }).catch(() => '');
  console.log(`TORVIN PDV is running on ${process.env.DISPLAY} but still shows a loading screen ("${shown.trim()}"); screenshot: ${screenshot} (Ctrl-C stops it)`);
}

// Until the window goes away (the program ended) or Ctrl-C.
for (;;) {
  await sleep(2000);
  const alive = await call('GET', `${session}/title`).then(() => true, () => false);
  if (!alive) {
    session = undefined;
    await stop(0);
  }
}
