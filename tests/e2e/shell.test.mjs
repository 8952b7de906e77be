// The application shell in the real window, as a cashier meets it: sign-in,
// activation, the terminal shell online and offline across restarts, a
// terminal the ERP removed, recovery, reset as new, and the shell's keys.
//
// Run by CTest (which passes PDV_AUTOMATION_BINARY); exits 77 (skipped) only
// when no virtual display can start. The journeys build on each other, on one
// terminal (one data folder) and one fake ERP.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { KEY, TENANT_ID, WAIT, openProgram, startErp, until, untilText } from './harness.mjs';
import { journeyEnvironment, journeySteps } from './journeySteps.mjs';

const { binary, screen } = await journeyEnvironment();

let erp;
let program;
const session = () => program.session;

// One call of the page through its bridge, as the page's own code makes it.
const { hostCommand: invoke, ...steps } = journeySteps(session);

async function signIn() {
  await untilText(session(), 'Entrar no terminal', { timeout: WAIT.screen });
  await steps.signIn(erp);
}

async function activate() {
  await untilText(session(), 'Onde este terminal opera?', { timeout: WAIT.screen });
  await steps.activate();
}

const innerSize = () => session().execute('return [window.innerWidth, window.innerHeight]');

before(async () => {
  erp = await startErp();
  program = await openProgram(screen.display, binary);
});
after(async () => {
  await program?.close();
  await erp?.close();
  screen.stop();
});

describe('shell journeys', () => {
  test('1. a fresh terminal: sign-in, activation, then the shell online with its device and database', async () => {
    await untilText(session(), 'Entrar no terminal', { timeout: WAIT.screen });
    assert.match(await session().text('.access-hero'), /Seu caixa\.\s+Sempre disponível\./);
    await session().screenshot('shell-sign-in');

    await signIn();
    await untilText(session(), 'Onde este terminal opera?', { timeout: WAIT.screen });
    await session().click('.setup-steps label:nth-child(1) select option[value="company-1"]');
    await session().click('.setup-steps label:nth-child(2) select option[value="unit-1"]');
    await session().screenshot('shell-activation');
    await activate();

    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });
    const header = await session().text('.terminal-header');
    assert.match(header, /Loja Centro/);
    assert.match(header, /Caixa 1/);
    assert.match(header, /Ana Operadora/);
    const bootstrap = await invoke('bootstrap');
    assert.equal(bootstrap.ok, true, bootstrap.error);
    const footer = await session().text('.terminal-footer');
    assert.ok(footer.includes(`Dispositivo ${bootstrap.value.device.deviceId.slice(0, 12)}`), footer);
    assert.ok(footer.includes('SQLite local ativo'), footer);
    assert.ok(footer.includes(`Banco: ${bootstrap.value.databasePath}`), footer);
    assert.ok(bootstrap.value.databasePath.startsWith(join(program.dataFolder, 'com.halmek.pdv')), bootstrap.value.databasePath);
    assert.equal(erp.state.businessUnits[0].terminals[0].deviceId, bootstrap.value.device.deviceId);
    await session().screenshot('shell-workspace');
  });

  test('2. restarted without the ERP: offline with the stored operator; restarted with it: renewed, API online', async () => {
    erp.fail('unreachable');
    await program.restart();
    await untilText(session(), 'Modo offline', { css: '.terminal-header', timeout: WAIT.screen });
    assert.match(await session().text('.terminal-header'), /Ana Operadora/);
    assert.equal(await session().exists('.access-shell'), false, 'no sign-in screen');
    await session().screenshot('shell-offline');

    erp.fail(null);
    const renewalsBefore = erp.requestsTo('POST', '/auth/refresh').length;
    const logins = erp.requestsTo('POST', '/auth/login').length;
    await program.restart();
    // The session cookie kept by the window renews the sign-in at boot; the
    // window keeps it in a private folder of the program's data folder.
    const webData = join(program.dataFolder, 'com.halmek.pdv', 'webview');
    assert.equal(statSync(webData).mode & 0o777, 0o700);
    assert.ok(existsSync(join(webData, 'cookies.sqlite')), 'the cookie file is kept');
    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });
    assert.equal(await session().exists('.access-shell'), false, 'no sign-in screen');
    // Renewed by the cookie, without the password. On a slow machine the
    // synchronisation loop may ask again when a renewal outlasts its time
    // limit, so the count is at least one, not exactly one.
    assert.ok(erp.requestsTo('POST', '/auth/refresh').length > renewalsBefore, 'the sign-in was renewed');
    assert.equal(erp.requestsTo('POST', '/auth/login').length, logins, 'no new sign-in with the password');
  });

  test('3. the ERP no longer knows the terminal: back to activation, or to recovery while an event waits', async () => {
    erp.fail('terminalNotFound', { message: 'Terminal não encontrado' });
    await program.restart();
    await untilText(session(), 'O terminal Caixa 1 foi removido. Selecione um terminal ativo para continuar.', { timeout: WAIT.screen });
    assert.equal(await session().exists('.setup-shell'), true);

    erp.fail(null);
    await activate();
    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });

    // An operation the ERP has not accepted yet: made while it cannot be reached.
    erp.fail('unreachable');
    await until(async () => (await session().text('.terminal-header')).includes('Modo offline'), { timeout: WAIT.screen });
    const bootstrap = (await invoke('bootstrap')).value;
    const now = new Date().toISOString();
    const queued = await invoke('enqueue_sync_event', {
      event: {
        eventId: randomUUID(),
        tenantId: TENANT_ID,
        companyId: 'company-1',
        businessUnitId: 'unit-1',
        terminalId: 'terminal-1',
        userId: 'user-1',
        deviceId: bootstrap.device.deviceId,
        aggregateType: 'CashSession',
        aggregateId: randomUUID(),
        eventType: 'CASH_OPENED',
        payload: { openingAmount: '100.00' },
        occurredAt: now,
        createdAt: now,
        idempotencyKey: randomUUID(),
      },
    });
    assert.equal(queued.ok, true, queued.error);

    erp.fail('terminalNotFound', { message: 'Terminal não encontrado' });
    await program.restart();
    await untilText(session(), 'Preparar este computador para outro terminal', { timeout: WAIT.screen });
    const summary = await session().text('.recovery-summary');
    assert.match(summary, /1\s*pendentes/);
    assert.match(summary, /0\s*falhas/);
    assert.match(summary, /0\s*não processadas/);
    assert.match(await session().text('.recovery-lead'), /Existem 1 operação\(ões\) locais/);
    await session().screenshot('shell-recovery');
  });

  test('4. reset as new with the phrase: the archive is kept and the sign-in screen shows', async () => {
    const bootstrap = (await invoke('bootstrap')).value;
    const phrase = `RESETAR-${bootstrap.device.deviceId.slice(-6).toUpperCase()}`;
    await session().type('input[name=confirmation]', phrase.toLowerCase());
    await until(async () => session().execute('return !document.querySelector(".recovery-actions button:not(.secondary)").disabled'));
    await session().click('.recovery-actions button:not(.secondary)');

    const notice = await until(() => session().alertText());
    assert.match(notice ?? '', /^Dispositivo resetado com segurança\. 1 operação\(ões\) foram preservadas no arquivo local reset-[0-9a-f]{32}-\d+\./);
    const archiveId = /arquivo local (\S+)\./.exec(notice)[1];
    await session().acceptAlert();
    await untilText(session(), 'Entrar no terminal', { timeout: WAIT.screen });
    assert.equal(await session().exists('.access-panel .form-error'), false, 'no error on the sign-in screen');

    const logs = (await invoke('list_local_logs', { limit: 20 })).value;
    const reset = logs.find((entry) => entry.message === 'Terminal resetado como novo');
    assert.ok(reset, 'the host logged the reset');
    assert.deepEqual(JSON.parse(reset.contextJson), {
      archiveId,
      eventsArchived: 1,
      previousTerminalId: 'terminal-1',
      reason: 'Computador permanente de homologação',
    });
    assert.equal(erp.state.deviceResets.length, 1);
    assert.equal(erp.state.deviceResets[0].pending, 1);
    const after = (await invoke('bootstrap')).value;
    assert.equal(after.configuration.terminalId ?? null, null);
    assert.equal(after.device.deviceId, bootstrap.device.deviceId, 'the device keeps its identity');
    assert.equal(after.sync.pending, 0);
  });

  test('5. F2 opens and Escape closes the device centre; F11 leaves and re-enters full screen', async () => {
    erp.fail(null);
    await signIn();
    await activate();
    await untilText(session(), 'API online', { css: '.terminal-header', timeout: WAIT.screen });

    await session().press(KEY.F2);
    await until(() => session().exists('.settings-panel'));
    assert.equal(await session().exists('.settings-panel'), true, 'F2 opens the device centre');
    await session().screenshot('shell-device-centre');
    await session().press(KEY.Escape);
    await until(async () => !(await session().exists('.settings-panel')));
    assert.equal(await session().exists('.settings-panel'), false, 'Escape closes it');

    assert.deepEqual(await innerSize(), [1920, 1080]);
    await session().press(KEY.F11);
    assert.deepEqual(await until(async () => {
      const size = await innerSize();
      return size[0] === 1280 && size[1] === 800 ? size : undefined;
    }), [1280, 800], 'F11 leaves full screen');
    await session().press(KEY.F11);
    assert.deepEqual(await until(async () => {
      const size = await innerSize();
      return size[0] === 1920 ? size : undefined;
    }), [1920, 1080], 'F11 again fills the screen');
  });
});
