// The device centre in the real window: opened with F2 over the workspace, a
// printer chosen from the host's queues (a private CUPS server), the test
// page printed there, the TEF communication test against a fake integrator,
// the settings saved; then a failed outbox event listed and reprocessed
// through the fake ERP's authorisation.
//
// Run by CTest under tests/printing/run-with-cupsd (which starts the private
// CUPS server and passes PDV_CUPS_ROOT); exits 77 (skipped) when no virtual
// display can start.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, test } from 'node:test';

import { startFakeIntegrator } from '../../web/test/fake-card/fakeIntegrator.mjs';
import { BUSINESS_UNIT_ID, COMPANY_ID, KEY, TENANT_ID, TERMINAL_ID, WAIT, openProgram, startErp, until, untilText } from './harness.mjs';
import { journeyEnvironment, journeySteps, keptCopiesIn } from './journeySteps.mjs';

const { binary, cupsRoot, screen } = await journeyEnvironment({ cups: true });

let erp;
let integrator;
let program;
let session;
const { invoke, clickButton, choose, signInAndActivate } = journeySteps(() => session);

// Brings a part of the panel into view before its picture is taken (the
// panel's columns scroll inside themselves).
const show = (css) =>
  session.execute('document.querySelector(arguments[0])?.scrollIntoView({ block: "center" });', css);

const keptCopies = () => keptCopiesIn(cupsRoot);

before(async () => {
  erp = await startErp();
  integrator = await startFakeIntegrator();
  program = await openProgram(screen.display, binary);
  session = program.session;
});

after(async () => {
  await program?.close();
  await integrator?.close();
  await erp?.close();
  screen.stop();
});

describe('device centre', () => {
  test('signs in and binds the terminal', async () => {
    await until(() => session.exists('input[name="email"]'), { timeout: WAIT.screen });
    await signInAndActivate(erp);
    await session.screenshot('devicecentre-01-workspace');
  });

  test('F2 opens the panel with the host\'s printer queues', async () => {
    await session.press(KEY.F2);
    await untilText(session, 'Central de dispositivos', { css: '.settings-panel' });
    await untilText(session, '3 fila(s) encontrada(s) no Windows.', { css: '.settings-panel' });
    await session.screenshot('devicecentre-02-opened');

    await choose('select[name="printerMode"]', 'SYSTEM');
    await until(() => session.exists('select[name="printerName"]'));
    const queues = await session.execute(
      `return [...document.querySelectorAll('.printer-diagnostics article')].map((card) => [card.className, card.querySelector('strong').textContent]);`,
    );
    assert.deepEqual(queues.sort(), [['offline', 'Parada'], ['ready', 'Danfce'], ['ready', 'Recibo']].sort());
    const options = await session.execute(
      `return [...document.querySelectorAll('select[name="printerName"] option')].map((option) => option.textContent);`,
    );
    assert.ok(options.includes('Recibo · padrão'), `the default queue is marked: ${options}`);
  });

  test('prints the test page on the chosen queue', async () => {
    await choose('select[name="printerName"]', 'Recibo');
    const before = keptCopies().length;
    await clickButton('Imprimir página de teste', '.settings-panel');
    await untilText(session, 'Página de teste enviada para Recibo. Se o papel saiu corretamente, salve as configurações.', {
      css: '.settings-panel',
    });
    const copies = await until(() => {
      const kept = keptCopies();
      return kept.length > before ? kept : undefined;
    });
    assert.ok(copies, 'CUPS kept a copy of the test page');
    const page = copies.find((text) => text.includes('TORVIN · TESTE DE IMPRESSÃO'));
    assert.ok(page, 'the kept copy is the test page');
    const lines = page.split('\n');
    assert.equal(lines[1], '-'.repeat(48));
    assert.equal(lines[3], 'Impressora configurada com sucesso.');
    await show('.settings-form .printer-diagnostics');
    await session.screenshot('devicecentre-03-test-page');
  });

  test('tests the TEF integrator\'s communication without charging', async () => {
    await choose('select[name="tefMode"]', 'LOCAL_REST');
    await until(() => session.exists('input[name="tefEndpoint"]'));
    await session.type('input[name="tefEndpoint"]', integrator.origin, { clear: true });
    await clickButton('Testar comunicação TEF', '.settings-panel');
    await untilText(session, 'TEF local: O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.', {
      css: '.settings-panel',
    });
    assert.deepEqual(
      integrator.requests.map((request) => `${request.method} ${request.pathname}`),
      ['GET /health'],
    );
    assert.deepEqual(integrator.authorizations, []);
    await show('.settings-form .tef-requirement');
    await session.screenshot('devicecentre-04-tef-test');
  });

  test('saves the settings and closes', async () => {
    await session.click('.save-settings');
    await untilText(session, 'Configurações locais atualizadas.');
    await session.screenshot('devicecentre-05-saved');
    assert.equal(await session.exists('.settings-panel'), false);
    const stored = (await invoke('bootstrap')).configuration;
    assert.equal(stored.printerMode, 'SYSTEM');
    assert.equal(stored.printerName, 'Recibo');
    assert.equal(stored.tefMode, 'LOCAL_REST');
    assert.equal(stored.tefEndpoint, integrator.origin);
  });

  test('lists a failed outbox event and reprocesses it through the ERP', async () => {
    erp.setSyncVerdict(() => ({ status: 'CONFLICT', retryable: false, conflictCode: 'STOCK_CONFLICT', message: 'Estoque divergente' }));
    const { device } = await invoke('bootstrap');
    const eventId = randomUUID();
    const now = new Date().toISOString();
    await invoke('enqueue_sync_event', {
      event: {
        eventId,
        tenantId: TENANT_ID,
        companyId: COMPANY_ID,
        businessUnitId: BUSINESS_UNIT_ID,
        terminalId: TERMINAL_ID,
        userId: 'user-1',
        deviceId: device.deviceId,
        aggregateType: 'CashSession',
        aggregateId: randomUUID(),
        eventType: 'CASH_SUPPLY_RECORDED',
        payload: { amount: '10.00' },
        occurredAt: now,
        createdAt: now,
        idempotencyKey: randomUUID(),
      },
    });
    // The synchronisation loop sends it and records the server's conflict.
    const failed = await until(async () => ((await invoke('get_sync_status')).failed === 1 ? true : undefined), { timeout: WAIT.screen });
    assert.ok(failed, 'the event was recorded as failed');

    await session.click('.device-center-button');
    await untilText(session, 'STOCK_CONFLICT', { css: '.settings-panel .log-view' });
    await untilText(session, '#', { css: '.settings-panel .failed-event' });
    await show('.log-view .failed-event');
    await session.screenshot('devicecentre-06-failed-event');

    erp.setSyncVerdict(null);
    await clickButton('Reprocessar', '.settings-panel .log-view');
    await untilText(session, 'Evento liberado para uma nova tentativa.');
    assert.deepEqual(erp.state.sync.reprocessed, [eventId]);
    const synced = await until(async () => {
      const status = await invoke('get_sync_status');
      return status.failed === 0 && status.pending === 0 ? status : undefined;
    }, { timeout: WAIT.screen });
    assert.ok(synced, 'the reprocessed event went through on the next tick');
    await session.screenshot('devicecentre-07-reprocessed');
  });
});
