// The real window, driven through WebKitWebDriver under Xvfb: the first
// paint and its policy, the bridge, navigation and the window's sizes.
//
// Run by CTest (which passes PDV_AUTOMATION_BINARY and PDV_PAGE_DIST);
// exits 77 (skipped) only when no virtual display can start.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { WAIT, newSession, processExists, programPid, startDriver, until } from './harness.mjs';
import { journeyEnvironment } from './journeySteps.mjs';

const { binary, dist, screen } = await journeyEnvironment({ pageDist: true });

// The page's one module script, as index.html names it (workers sit beside it).
const moduleName = readFileSync(join(dist, 'index.html'), 'utf8').match(/src="\.\/assets\/([^"]+\.js)"/)[1];
const moduleDigest = createHash('sha256').update(readFileSync(join(dist, 'assets', moduleName))).digest('base64');
const workerNames = readdirSync(join(dist, 'assets')).filter((name) => /^[A-Za-z]+Worker-[\w-]+\.js$/.test(name));

// One call of the page through its bridge, as the page's own code makes it.
const invoke = (session, command, args) =>
  session.executeAsync(
    `const [command, args, done] = arguments;
     window.pdvHost.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, type: typeof error, isError: error instanceof Error, error: String(error) }));`,
    command,
    args,
  );

let driver;
let session;
before(async () => {
  driver = await startDriver(screen.display);
  session = await newSession(driver, binary);
});
after(async () => {
  await session?.close();
  driver?.stop();
  screen.stop();
});

describe('window main', () => {
  test('opens full screen on the page of the private origin with its first paint', async () => {
    assert.equal(await session.url(), 'torvin://localhost/index.html');
    assert.equal(await session.title(), 'TORVIN PDV');
    // The served document paints its start-up text before the script runs;
    // the application shell then replaces it with its first screen (sign-in
    // on a fresh terminal), which is all the window shows once it has booted.
    const served = readFileSync(join(dist, 'index.html'), 'utf8');
    assert.match(served, /<div id="root"><main aria-live="polite" style="[^"]*background:#07101c;color:#f7fbff[^"]*"><p>Iniciando TORVIN PDV…<\/p><\/main><\/div>/);
    const first = await until(() =>
      session.execute(`const main = document.querySelector('#root main.access-shell');
        return main && main.innerText.includes('Entrar no terminal');`),
      { timeout: WAIT.screen },
    );
    assert.equal(first, true, 'the shell draws the sign-in screen');
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [1920, 1080], 'the window fills the screen');
  });

  test('holds the page to its policy: script-src with the module digest, inline script blocked, inline style applied', async () => {
    const seen = await session.executeAsync(`const done = arguments[0];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) =>
        violations.push({ directive: event.violatedDirective, policy: event.originalPolicy }));
      const script = document.createElement('script');
      script.textContent = 'window.inlineScriptRan = true';
      document.body.appendChild(script);
      const box = document.createElement('div');
      box.setAttribute('style', 'color: rgb(1, 2, 3)');
      document.body.appendChild(box);
      const sheet = document.createElement('style');
      sheet.textContent = '#styled-by-element { color: rgb(4, 5, 6) }';
      document.head.appendChild(sheet);
      const styled = document.createElement('span');
      styled.id = 'styled-by-element';
      document.body.appendChild(styled);
      setTimeout(() => done({
        ran: window.inlineScriptRan === true,
        attribute: getComputedStyle(box).color,
        element: getComputedStyle(styled).color,
        violations,
      }), 300);`);
    assert.equal(seen.ran, false, 'the inline script must not run');
    assert.equal(seen.attribute, 'rgb(1, 2, 3)');
    assert.equal(seen.element, 'rgb(4, 5, 6)');
    assert.ok(seen.violations.length >= 1, 'the blocked script is reported');
    const policy = seen.violations[0].policy;
    assert.match(policy, /^default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src /);
    assert.equal(policy.match(/script-src /g).length, 1, 'exactly one script-src');
    assert.ok(policy.endsWith(`; script-src 'self' 'sha256-${moduleDigest}'`), policy);
    assert.match(policy, /connect-src [^;]*http:\/\/localhost:\* http:\/\/127\.0\.0\.1:\*/);
  });

  test("serves each worker script with the page's own policy, since a worker is governed by its script's response", async () => {
    assert.ok(workerNames.length > 0, 'the page starts a worker');
    const policies = await session.executeAsync(`const [names, done] = arguments;
      const policyOf = (address) => fetch(address, { cache: 'no-store' }).then((response) => response.headers.get('Content-Security-Policy'));
      Promise.all(['/', ...names.map((name) => './assets/' + name), './assets/${moduleName}'].map(policyOf)).then(done);`, workerNames);
    const [page, ...rest] = policies;
    const module = rest.pop();
    assert.ok(page.endsWith(`; script-src 'self' 'sha256-${moduleDigest}'`), page);
    assert.deepEqual(rest, workerNames.map(() => page));
    assert.equal(module, null, "the page module itself runs under the page's policy");
  });

  test('serves the brand images at their absolute paths', async () => {
    const sizes = await session.executeAsync(`const done = arguments[0];
      const names = ['torvin-mark', 'torvin-signature-dark', 'torvin-signature-light'];
      Promise.all(names.map((name) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([name, image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve([name, 0, 0]);
        image.src = '/brand/' + name + '.png';
      }))).then(done);`);
    assert.deepEqual(sizes, [
      ['torvin-mark', 235, 235],
      ['torvin-signature-dark', 724, 235],
      ['torvin-signature-light', 724, 235],
    ]);
  });

  test('keeps the compositing it chose from the renderer once in the local log: off on the virtual display', async () => {
    const logs = await invoke(session, 'list_local_logs', { limit: 50 });
    assert.equal(logs.ok, true);
    const graphics = logs.value.filter((entry) => entry.category === 'graphics');
    assert.equal(graphics.length, 1, JSON.stringify(graphics));
    assert.equal(graphics[0].level, 'INFO');
    const context = JSON.parse(graphics[0].contextJson);
    assert.equal(typeof context.renderer, 'string');
    // The virtual display has no GPU: whatever renders there is software.
    assert.equal(context.acceleratedCompositing, false, context.renderer);
  });

  test("speaks the shop's language whatever the machine's locale: pt-BR, and Intl's defaults with it", async () => {
    const seen = await session.execute(`return {
      language: navigator.language,
      first: navigator.languages[0],
      locale: new Intl.DateTimeFormat().resolvedOptions().locale,
      number: new Intl.NumberFormat().format(1234.5),
      date: new Date(Date.UTC(2024, 0, 31, 12)).toLocaleDateString(undefined, { timeZone: 'UTC' }),
    };`);
    assert.deepEqual(seen, { language: 'pt-BR', first: 'pt-BR', locale: 'pt-BR', number: '1.234,5', date: '31/01/2024' });

    // A number field (the cash float, a payment's amount) takes an amount
    // typed with the decimal comma, as a cashier types it.
    await session.execute(`const field = document.createElement('input');
      field.type = 'number';
      field.step = '0.01';
      field.id = 'language-check';
      document.body.appendChild(field);`);
    try {
      await session.type('#language-check', '12,5');
      const typed = await session.execute(`const field = document.getElementById('language-check');
        return { value: field.value, bad: field.validity.badInput };`);
      assert.deepEqual(typed, { value: '12.5', bad: false });
    } finally {
      await session.execute(`document.getElementById('language-check')?.remove();`);
    }
  });

  test('carries calls through the bridge: JSON results parsed, refusals as bare strings', async () => {
    const unknown = await invoke(session, 'no_such_command', {});
    assert.deepEqual(unknown, { ok: false, type: 'string', isError: false, error: 'Command no_such_command not found' });

    const badArgs = await invoke(session, 'set_fullscreen', {});
    assert.equal(badArgs.ok, false);
    assert.equal(badArgs.type, 'string');
    assert.match(badArgs.error, /^invalid args `fullscreen` for command `set_fullscreen`: /);

    const fullscreen = await invoke(session, 'set_fullscreen', { fullscreen: true });
    assert.deepEqual(fullscreen, { ok: true, value: null });

    const status = await invoke(session, 'get_sync_status', {});
    if (status.ok) {
      assert.equal(typeof status.value, 'object');
      assert.equal(typeof status.value.pending, 'number');
    } else {
      // A command that is not built yet still answers with its message text.
      assert.equal(status.type, 'string');
    }
  });

  test('carries a long text each way as that text: the stored snapshot comes back byte for byte', async () => {
    // Past the bridge's long-text size, with text from beyond Latin-1 and an
    // astral character, so the text crosses as UTF-16 both ways.
    const text = await session.execute(`const products = [];
      for (let i = 0; products.length < 2000; i++) products.push({ id: 'p' + i, name: 'Pão de queijo ' + i + ' — ção 😀', sku: 'S' + i });
      return JSON.stringify({ terminalId: 't-long', products });`);
    assert.ok(text.length > 65536);
    const saved = await invoke(session, 'save_sync_snapshot', { terminalId: 't-long', payloadJson: text });
    assert.deepEqual(saved, { ok: true, value: null });
    const read = await invoke(session, 'get_sync_snapshot', {});
    assert.equal(read.ok, true);
    assert.equal(typeof read.value, 'string', 'the text itself, not a value parsed from it');
    assert.equal(read.value, text);

    // Several pieces of upload (2 MiB each) and of answer, with characters of
    // two, three and four bytes across their cuts.
    const large = await session.execute(`return JSON.stringify({ terminalId: 't-long', filler: 'açã—😀'.repeat(600000) });`);
    assert.deepEqual(await invoke(session, 'save_sync_snapshot', { terminalId: 't-long', payloadJson: large }), { ok: true, value: null });
    const readLarge = await session.executeAsync(`const done = arguments[0];
      window.pdvHost.invoke('get_sync_snapshot', {}).then((value) => done(value), (error) => done('failed: ' + error));`);
    assert.equal(readLarge.length, large.length);
    assert.equal(readLarge === large, true);
    assert.deepEqual(await invoke(session, 'save_sync_snapshot', { terminalId: 't-long', payloadJson: text }), { ok: true, value: null });

    // Text that UTF-8 cannot carry (a lone surrogate) is refused, and the
    // stored snapshot stays.
    const broken = await session.executeAsync(`const [text, done] = arguments;
      window.pdvHost.invoke('save_sync_snapshot', { terminalId: 't-long', payloadJson: text.slice(0, -2) + '\\ud800"}' })
        .then(() => done('saved'), (error) => done(String(error)));
      `, text);
    assert.notEqual(broken, 'saved');
    assert.equal((await invoke(session, 'get_sync_snapshot', {})).value, text);

    // A long text that is not JSON fails with the store's reader message, as a short one does.
    const notJson = await invoke(session, 'save_sync_snapshot', { terminalId: 't-long', payloadJson: 'x'.repeat(70000) });
    const notJsonShort = await invoke(session, 'save_sync_snapshot', { terminalId: 't-long', payloadJson: 'x' });
    assert.equal(notJson.ok, false);
    assert.equal(notJson.type, 'string');
    assert.equal(notJson.error, notJsonShort.error);
  });

  test('passes long texts on by token: a text uploaded by another names its argument, a long answer is kept as its token', async () => {
    // As the catalogue's worker does it: the text uploaded to the scheme
    // first (bytes, marked so), then only the call is posted, with its token.
    const text = await session.execute(`return JSON.stringify({ terminalId: 't-token', filler: 'ção—😀'.repeat(20000) });`);
    const outcome = await session.executeAsync(
      `const [text, done] = arguments;
       (async () => {
         const upload = await fetch('/__bridge/upload', { method: 'POST', body: new TextEncoder().encode(text),
           headers: { 'X-Bridge-Piece': 'bytes' }, cache: 'no-store' });
         const token = await upload.text();
         await window.pdvHost.invoke('save_sync_snapshot', { terminalId: 't-token' }, { uploadedTexts: { payloadJson: token } });
         const kept = await window.pdvHost.invoke('get_sync_snapshot', {}, { keepLongAnswer: true });
         const answer = await fetch('/__bridge/answer/' + encodeURIComponent(kept.longAnswer), { cache: 'no-store' });
         const again = await fetch('/__bridge/answer/' + encodeURIComponent(kept.longAnswer), { cache: 'no-store' })
           .then((response) => response.ok, () => false);
         return {
           kept: Object.keys(kept),
           // The answer's length in UTF-8 bytes, so its reader can size its buffer once.
           length: answer.headers.get('Content-Length') === String(new TextEncoder().encode(text).length),
           same: (await answer.text()) === text,
           again,
         };
       })().then(done, (error) => done({ failed: String(error) }));`,
      text,
    );
    assert.deepEqual(outcome, { kept: ['longAnswer'], length: true, same: true, again: false });

    // A short answer still comes as the text itself.
    assert.deepEqual(await invoke(session, 'save_sync_snapshot', { terminalId: 't-token', payloadJson: '{"terminalId":"t-token"}' }), { ok: true, value: null });
    const short = await session.executeAsync(`const done = arguments[0];
      window.pdvHost.invoke('get_sync_snapshot', {}, { keepLongAnswer: true }).then(done, (error) => done('failed: ' + error));`);
    assert.equal(short, '{"terminalId":"t-token"}');
  });

  test('holds the private scheme under abuse: unreadable bodies refused, tokens of one kind, every answer kept, lost texts said so', async () => {
    // Bodies the scheme cannot read (a Blob, a FormData holding one) and an
    // unmarked body are refused; the program lives on.
    const refusals = await session.executeAsync(`const done = arguments[0];
      const form = new FormData();
      form.append('piece', new Blob(['x']));
      const tries = [
        ['blob', { method: 'POST', body: new Blob(['x']) }],
        ['form with a blob', { method: 'POST', body: form }],
        ['unmarked bytes', { method: 'POST', body: new Uint8Array([120]) }],
        ['marked, but GET', { method: 'GET', headers: { 'X-Bridge-Piece': 'bytes' } }],
      ];
      Promise.all(tries.map(([name, init]) => fetch('/__bridge/upload', { ...init, cache: 'no-store' })
        .then((response) => [name, response.ok ? 'accepted' : 'refused'], () => [name, 'refused']))).then(done);`);
    assert.deepEqual(refusals, [
      ['blob', 'refused'],
      ['form with a blob', 'refused'],
      ['unmarked bytes', 'refused'],
      ['marked, but GET', 'refused'],
    ]);
    assert.deepEqual(await invoke(session, 'set_fullscreen', { fullscreen: true }), { ok: true, value: null });

    // A token is good for its own kind only, and a wrong use spends nothing.
    const text = await session.execute(`return JSON.stringify({ terminalId: 't-abuse', filler: 'x'.repeat(70000) });`);
    assert.deepEqual(await invoke(session, 'save_sync_snapshot', { terminalId: 't-abuse', payloadJson: text }), { ok: true, value: null });
    const kinds = await session.executeAsync(`const done = arguments[0];
      const marked = (body) => ({ method: 'POST', body, headers: { 'X-Bridge-Piece': 'bytes' }, cache: 'no-store' });
      const ok = (promise) => promise.then((response) => response.ok, () => false);
      (async () => {
        const upload = await (await fetch('/__bridge/upload', marked(new TextEncoder().encode('uploaded')))).text();
        const { longAnswer } = await window.pdvHost.invoke('get_sync_snapshot', {}, { keepLongAnswer: true });
        const uploadAsAnswer = await ok(fetch('/__bridge/answer/' + upload, { cache: 'no-store' }));
        const appendToAnswer = await ok(fetch('/__bridge/upload/' + longAnswer, marked(new Uint8Array([120]))));
        const answerAsArgument = await window.pdvHost
          .invoke('save_sync_snapshot', { terminalId: 't-abuse' }, { uploadedTexts: { payloadJson: longAnswer } })
          .then(() => 'saved', (error) => String(error));
        const answer = await (await fetch('/__bridge/answer/' + longAnswer, { cache: 'no-store' })).text();
        const uploadStill = await ok(fetch('/__bridge/upload/' + upload, marked(new Uint8Array([33]))));
        return { uploadAsAnswer, appendToAnswer, answerAsArgument, answerKept: answer.length, uploadStill };
      })().then(done, (error) => done({ failed: String(error) }));`);
    assert.deepEqual(kinds, {
      uploadAsAnswer: false,
      appendToAnswer: false,
      answerAsArgument: 'invalid bridge message',
      answerKept: text.length,
      uploadStill: true,
    });

    // Many long answers at once: none is lost while its caller waits.
    const many = await session.executeAsync(`const [count, done] = arguments;
      Promise.all(Array.from({ length: count }, () => window.pdvHost.invoke('get_sync_snapshot', {})
        .then((value) => value.length, (error) => 'failed: ' + error))).then(done);`, 24);
    assert.deepEqual(many, Array(24).fill(text.length));

    // A long answer whose fetch fails ends with the script's own message, not "Load failed".
    const lost = await session.executeAsync(`const done = arguments[0];
      const real = window.fetch;
      window.fetch = () => Promise.reject(new TypeError('Load failed'));
      window.pdvHost.invoke('get_sync_snapshot', {})
        .then(() => 'read', (error) => ({ type: typeof error, error }))
        .finally(() => { window.fetch = real; })
        .then(done);`);
    assert.deepEqual(lost, { type: 'string', error: 'the host lost a long text of the bridge' });
  });

  test('refuses arguments nested 128 levels or deeper, and keeps a NUL byte in a refusal', async () => {
    // The message is posted as text, as a page may post it past the bridge
    // script (whose JSON.stringify gives up long before 100 000 levels):
    // {"command":...,"args":{"extra":[[...]]}} with the given number of levels in all.
    const nested = (command, levels) =>
      session.executeAsync(
        `const [command, levels, done] = arguments;
         const text = '{"command":' + JSON.stringify(command) + ',"args":{"extra":' +
           '['.repeat(levels - 1) + ']'.repeat(levels - 1) + '}}';
         window.webkit.messageHandlers.pdvHost.postMessage(text).then(
           (reply) => done(reply.startsWith('error:') ? { ok: false, error: reply.slice(6) } : { ok: true }),
           (error) => done({ ok: false, error: 'post failed: ' + String(error) }));`,
        command,
        levels,
      );
    const refusal = 'invalid args for command `get_sync_status`: nested 128 levels or deeper';
    for (const levels of [128, 100000]) {
      assert.deepEqual(await nested('get_sync_status', levels), { ok: false, error: refusal }, String(levels));
    }
    const within = await nested('get_sync_status', 127);
    assert.notEqual(within.error, refusal, 'one level less reaches the command');

    const withNul = await invoke(session, 'no\u0000such', {});
    assert.deepEqual(withNul, { ok: false, type: 'string', isError: false, error: 'Command no\u0000such not found' });
    // The window is still there to answer.
    assert.deepEqual(await invoke(session, 'set_fullscreen', { fullscreen: true }), { ok: true, value: null });
  });

  test('refuses to leave the private origin and opens no other window', async () => {
    let requests = 0;
    const server = createServer((request, response) => {
      requests++;
      response.end('<p>elsewhere</p>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const elsewhere = `http://127.0.0.1:${server.address().port}/`;
    try {
      const opened = await session.execute(
        `const [to] = arguments;
         const other = window.open(to);
         location.href = to;
         return other === null;`,
        elsewhere,
      );
      assert.equal(opened, true, 'window.open gives no window');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.equal(await session.url(), 'torvin://localhost/index.html');
      assert.equal(requests, 0, 'nothing reached the other origin');
    } finally {
      server.close();
    }
  });

  test('set_fullscreen false leaves a 1280 x 800 window that cannot shrink below 1024 x 640', async () => {
    const left = await invoke(session, 'set_fullscreen', { fullscreen: false });
    assert.deepEqual(left, { ok: true, value: null });
    const inner = () => session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(await until(async () => {
      const size = await inner();
      return size[0] === 1280 && size[1] === 800 ? size : undefined;
    }), [1280, 800]);

    // The window shrinks as far as it may: the page is then smaller than
    // 1280 x 800, and no smaller than the window's least size.
    await session.setWindowRect({ width: 600, height: 400 });
    const shrunk = await until(async () => {
      const size = await inner();
      return size[0] < 1280 || size[1] < 800 ? size : undefined;
    });
    assert.ok(shrunk, `the window kept ${await inner()} when asked for 600 x 400`);
    assert.ok(shrunk[0] >= 1024 && shrunk[1] >= 640, `shrunk to ${shrunk}`);

    const back = await invoke(session, 'set_fullscreen', { fullscreen: true });
    assert.deepEqual(back, { ok: true, value: null });
    assert.deepEqual(await until(async () => {
      const size = await inner();
      return size[0] === 1920 ? size : undefined;
    }), [1920, 1080]);
  });

  // Last, as it ends the program. WebKit leaves a close to the view's owner:
  // a host that let it pass kept its window, and the driver then answered
  // "no such window" when it looked for the window it had just closed.
  test('closes its window and ends when the WebDriver session ends', async () => {
    const program = programPid(driver.driverPid, binary);
    assert.ok(program !== null, 'the program runs under the driver');
    const closing = await session.close();
    session = undefined;
    assert.equal(closing, null, `ending the session failed: ${closing?.message}`);
    const ended = await until(() => !processExists(program), { timeout: WAIT.screen });
    assert.ok(ended, 'the program still runs after its window was closed');
  });
});
