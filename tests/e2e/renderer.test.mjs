// The window outlives its page: the page's process (the program's
// WebKitWebProcess child) killed as a crash or the out-of-memory killer would
// kill it, and the page comes back on its own from the embedded assets, signed
// in, with the host's store untouched and a log entry saying so; a call the
// host was still carrying when the page died completes without harm. A page
// that dies three times within the minute is given up: the window shows the
// native message instead, and the log keeps that too.
//
// The program is started by the journey and WebKitWebDriver attaches to it,
// since a WebDriver session ends with the page it drove: each return of the
// page is seen through a new session on the same window.
//
// Run by CTest (which passes PDV_AUTOMATION_BINARY); exits 77 (skipped) only
// when no virtual display can start.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { startErp, until, untilText } from './harness.mjs';
import { journeyEnvironment, journeySteps } from './journeySteps.mjs';
import {
  isAlive,
  killWebProcess,
  screenshotDisplay,
  startAttachedProgram,
  webProcessOf,
  webProcessPids,
} from './webProcess.mjs';

const { binary, screen } = await journeyEnvironment();

// How long the page may take to come back after its process was killed.
const RETURN_LIMIT_MS = 15000;

let erp;
let program;
const session = () => program.session;
const { invoke, signInAndActivate } = journeySteps(session);

const rendererEntries = async () =>
  (await invoke('list_local_logs', { limit: 50 })).filter((entry) => entry.category === 'renderer');

// A card service on 127.0.0.1 that holds its answer until told: a host call
// that is still running when the page dies.
function startHeldService() {
  const held = [];
  const server = createServer((request, response) => held.push({ request, response }));
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        endpoint: `http://127.0.0.1:${server.address().port}`,
        held,
        release() {
          for (const { response } of held.splice(0)) {
            response.writeHead(200, { 'content-type': 'application/json' });
            response.end('{"status":"ok"}');
          }
        },
        close: () => new Promise((done) => server.close(done)),
      }),
    ),
  );
}

// Kills the page's process and waits for the window to start a new one and
// for the page in it to reach `shown`; gives the new process and how long
// the page took to come back.
async function killAndWaitForReturn(shown) {
  const killed = await webProcessOf(program.pid);
  assert.ok(killed, 'the program has no web process');
  const killedAt = Date.now();
  killWebProcess(killed);
  const next = await webProcessOf(program.pid, { not: [killed], timeout: RETURN_LIMIT_MS });
  assert.ok(next, `no new web process within ${RETURN_LIMIT_MS} ms of the kill`);
  await program.reattach();
  const back = await until(() => session().exists(shown), { timeout: RETURN_LIMIT_MS - (Date.now() - killedAt), every: 100 });
  assert.ok(back, `${shown} did not come back within ${RETURN_LIMIT_MS} ms; the page shows ${JSON.stringify(await session().text())}`);
  return { next, took: Date.now() - killedAt };
}

before(async () => {
  erp = await startErp();
  program = await startAttachedProgram(screen.display, binary);
});
after(async () => {
  await program?.close();
  await erp?.close();
  screen.stop();
});

describe('the page process ends under the window', () => {
  test('1. killed once: the workspace comes back signed in, the log holds the entry, a held host call completes', async () => {
    await untilText(session(), 'Entrar no terminal', { timeout: 30000 });
    await signInAndActivate(erp);
    const bootstrap = await invoke('bootstrap');
    await session().screenshot('renderer-01-workspace-before');

    // A host call in flight: the card service has the request and holds its answer.
    const service = await startHeldService();
    try {
      await session().execute(
        `window.pdvHost.invoke('local_tef_request', { endpoint: arguments[0], path: '/health', method: 'GET', timeoutSeconds: 30 });`,
        service.endpoint,
      );
      assert.ok(await until(() => service.held.length === 1, { timeout: 15000 }), 'the held call never reached the card service');

      const { took } = await killAndWaitForReturn('.terminal-shell .pos-workspace');
      console.log(`# the workspace came back ${took} ms after the kill`);
      // The host answers the call to the page that is gone; the program lives on.
      service.release();
      assert.ok(await until(() => service.held.length === 0 && isAlive(program.pid)), 'the program died with its page');
    } finally {
      service.release();
      await service.close();
    }
    await untilText(session(), 'API online', { css: '.terminal-header' });
    await session().screenshot('renderer-02-workspace-after-kill');

    // The same store, still open: the same device and terminal, the same database.
    const again = await invoke('bootstrap');
    assert.equal(again.device.deviceId, bootstrap.device.deviceId);
    assert.equal(again.configuration.terminalId, bootstrap.configuration.terminalId);
    assert.equal(again.databasePath, bootstrap.databasePath);

    const entries = await rendererEntries();
    assert.equal(entries.length, 1, JSON.stringify(entries));
    assert.equal(entries[0].level, 'ERROR');
    assert.equal(entries[0].message, 'Processo da interface reiniciado');
    assert.deepEqual(JSON.parse(entries[0].contextJson), { reason: 'CRASHED', endsToday: 1 });
  });

  test('2. killed three times within the minute: the window gives the page up and shows the native message', async () => {
    // A new start of the same terminal, so the minute begins here.
    await program.restart();
    assert.ok(await until(() => session().exists('.terminal-shell .pos-workspace'), { timeout: 30000 }), 'the restarted terminal is not signed in');

    await killAndWaitForReturn('.terminal-shell .pos-workspace');
    await killAndWaitForReturn('.terminal-shell .pos-workspace');
    const last = await webProcessOf(program.pid);
    killWebProcess(last);

    // The message takes the page's place in the window: the display itself
    // shows it (the page's dark background gives way to the native window's
    // light one, with the message's text on it), and no page process starts again.
    let picture;
    const shown = await until(
      () => {
        picture = screenshotDisplay(screen.display, 'renderer-03-native-message');
        return lightWithText(picture);
      },
      { timeout: RETURN_LIMIT_MS, every: 250 },
    );
    assert.ok(shown, `the native message never showed; see ${picture.file}`);
    assert.deepEqual(webProcessPids(program.pid).filter((pid) => pid === last), []);
    assert.ok(isAlive(program.pid), 'the program ended instead of showing the message');

    // The log of this start, read once the program is started again on the same terminal.
    await program.restart();
    assert.ok(await until(() => session().exists('.terminal-shell .pos-workspace'), { timeout: 30000 }), 'the restarted terminal is not signed in');
    const entries = (await rendererEntries()).slice(0, 3);
    // Newest first; the day's count is the count of that start.
    assert.deepEqual(
      entries.map((entry) => [entry.level, entry.message, JSON.parse(entry.contextJson)]),
      [
        ['ERROR', 'Interface interrompida após falhas repetidas', { reason: 'CRASHED', endsToday: 3 }],
        ['ERROR', 'Processo da interface reiniciado', { reason: 'CRASHED', endsToday: 2 }],
        ['ERROR', 'Processo da interface reiniciado', { reason: 'CRASHED', endsToday: 1 }],
      ],
    );
    await session().screenshot('renderer-04-workspace-after-restart');
  });
});

// The picture is mostly light (the native window's background) and its
// middle band holds dark pixels (the message's text); the page would be
// mostly dark navy.
function lightWithText({ width, height, rgb }) {
  const luma = (index) => (rgb[index] * 299 + rgb[index + 1] * 587 + rgb[index + 2] * 114) / 255000;
  let light = 0;
  let darkInMiddle = 0;
  for (let y = 0; y < height; y += 2) {
    for (let x = 0; x < width; x += 2) {
      const value = luma((y * width + x) * 3);
      if (value > 0.8) light++;
      if (value < 0.3 && y > height * 0.35 && y < height * 0.65 && x > width * 0.15 && x < width * 0.85) darkInMiddle++;
    }
  }
  return light > (width * height) / 4 * 0.8 && darkInMiddle > 50 ? true : undefined;
}
