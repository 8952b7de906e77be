// The try-it path of the README in the real window, against the fake ERP run
// on its own as a person runs it (its own process, its printed lines): sign
// in, activate, open the cash, take the fake offline with its key, sell from
// the saved catalogue into the outbox, bring the fake back with its signal,
// and see the sale delivered once and the pending count back at 0.
//
// Exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { KEY, WAIT, freePort, openProgram, until, untilText } from './harness.mjs';
import { closeJourney, journeyEnvironment, journeySteps } from './journeySteps.mjs';

const { binary, screen } = await journeyEnvironment();

const FAKE_ERP = join(resolve(dirname(fileURLToPath(import.meta.url)), '..', '..'), 'web', 'test', 'fake-erp', 'cli.mjs');

let erp;
let program;
const session = () => program.session;
const { clickButton, clickOnCounter, signInAndActivate, fillCashOpening } = journeySteps(session);

// The fake ERP's own process on a port of its own: every line it prints is
// kept, and `line` waits for the first one not yet taken that matches.
async function startFakeErpProcess() {
  const port = await freePort();
  const child = spawn(process.execPath, [FAKE_ERP, String(port)], { stdio: ['pipe', 'pipe', 'pipe'] });
  const printed = [];
  let taken = 0;
  let errors = '';
  createInterface({ input: child.stdout }).on('line', (text) => printed.push(text));
  child.stderr.on('data', (chunk) => (errors += chunk));
  const fake = {
    baseUrl: `http://127.0.0.1:${port}/api`,
    printed,
    type: (text) => child.stdin.write(text),
    signal: (name) => child.kill(name),
    async line(pattern) {
      const found = await until(() => {
        const index = printed.findIndex((text, at) => at >= taken && pattern.test(text));
        if (index < 0) return undefined;
        taken = index + 1;
        return printed[index];
      }, { timeout: WAIT.screen, every: 100 });
      assert.ok(found, `the fake ERP never printed ${pattern}; it printed: ${JSON.stringify(printed)}; its errors: ${errors}`);
      return found;
    },
    async close() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await ended;
    },
  };
  await fake.line(/^fake ERP listening: /);
  return fake;
}

const pendingPill = () => session().text('.terminal-header');
const receivedSales = () => erp.printed.filter((text) => /^fake ERP: received SALE_COMPLETED /.test(text));

before(async () => {
  erp = await startFakeErpProcess();
  program = await openProgram(screen.display, binary);
});

after(() => closeJourney({ program, erp, screen }));

describe('offline and back online, as the README tells it', () => {
  test('signed in, activated and the cash opened against the fake ERP', async () => {
    await untilText(session(), 'Entrar no terminal', { timeout: WAIT.screen });
    await signInAndActivate(erp);
    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });
    await fillCashOpening('100');
    await clickOnCounter('Confirmar abertura', '.cash-screen');
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav' });
    await untilText(session(), '0 pendente(s)', { css: '.terminal-header' });
  });

  test('the fake taken offline with its key: "Modo offline", and a sale kept as a pending event', async () => {
    erp.type('o\n');
    await erp.line(/^fake ERP: offline — not answering/);
    // The health loop finds the ERP out of reach on its own.
    await untilText(session(), 'Modo offline', { css: '.terminal-header', timeout: WAIT.screen });
    await session().screenshot('backonline-01-offline');

    await session().press(KEY.F3);
    await session().type('#pos-search', 'CAF500', { clear: true });
    await session().press(KEY.Enter);
    await untilText(session(), 'Café torrado 500 g', { css: '.cart-table' });
    assert.match(await session().text('.checkout-summary'), /venda OFF-/i);
    await session().press(KEY.F10);
    await untilText(session(), 'Será enviada automaticamente quando a conexão retornar.', { css: '.payment-dialog' });
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    assert.ok(await until(async () => !(await session().exists('.payment-dialog'))), 'the payment dialog closed');

    await untilText(session(), '1 pendente(s)', { css: '.terminal-header' });
    assert.deepEqual(receivedSales(), [], 'nothing reached the fake while it was offline');
    await session().screenshot('backonline-02-pending');
  });

  test('the fake back with its signal: the sale delivered once, the pill and the device centre at 0', async () => {
    erp.signal('SIGUSR2');
    await erp.line(/^fake ERP: online again at /);
    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });
    await erp.line(/^fake ERP: received SALE_COMPLETED /);
    const cleared = await until(async () => (await pendingPill()).includes('0 pendente(s)'), { timeout: WAIT.screen });
    assert.ok(cleared, `the pill stays: ${JSON.stringify(await pendingPill())}`);
    const sales = receivedSales();
    assert.equal(sales.length, 1, `the sale reached the fake once: ${JSON.stringify(sales)}`);
    assert.match(sales[0], /: APPLIED$/);
    await session().screenshot('backonline-03-delivered');

    await session().press(KEY.F2);
    await untilText(session(), '0 pendentes · 0 falhas · 0 dead-letter', { css: '.settings-panel' });
    await session().screenshot('backonline-04-device-centre');
  });
});
