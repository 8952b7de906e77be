// The page's device adapters inside the real window, on the host's real
// commands: the local card integrator and the Payer checkout (fakes on
// 127.0.0.1) through local_tef_request and the payer_* ledger, and printing
// through SystemPrinter into the private CUPS server's file-backed queues.
// The adapters come from the page's own sources, bundled and run in the
// window through WebDriver; the product exposes nothing for this.
//
// Run by CTest under tests/printing/run-with-cupsd (which passes
// PDV_CUPS_ROOT); exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { crc32, deflateSync } from 'node:zlib';

import { bundleEntry } from '../../web/test/browser/harness.mjs';
import { startFakeIntegrator } from '../../web/test/fake-card/fakeIntegrator.mjs';
import { startFakePayer } from '../../web/test/fake-card/fakePayer.mjs';
import { WAIT, newSession, printedDocument, startDriver, until } from './harness.mjs';
import { journeyEnvironment, journeySteps } from './journeySteps.mjs';

const { binary, cupsRoot, screen } = await journeyEnvironment({ cups: true });

const bundle = await bundleEntry(new URL('../../web/devices/browser/e2eDevices.ts', import.meta.url));

let driver;
let session;
let integrator;
let payer;
before(async () => {
  integrator = await startFakeIntegrator({ token: 'tok-e2e' });
  payer = await startFakePayer();
  driver = await startDriver(screen.display);
  session = await newSession(driver, binary);
  await until(() => session.execute('return window.pdvHost != null && document.readyState === "complete";'), { timeout: WAIT.screen });
  await session.execute(`${bundle.js}\nreturn true;`);
  assert.equal(await session.execute('return typeof window.e2eDevices?.LocalRestTef;'), 'function');
});
after(async () => {
  await session?.screenshot('devices-window').catch(() => {});
  await session?.close();
  driver?.stop();
  await integrator?.close();
  await payer?.close();
  screen.stop();
});

// Runs `fn(devices, ...args)` in the window (fn is sent as source text, so it
// may use only its arguments); answers { ok, value } or { ok: false, error }.
function inWindow(fn, ...args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     Promise.resolve()
       .then(() => (${fn.toString()})(window.e2eDevices, ...args))
       .then((value) => done({ ok: true, value: value === undefined ? null : value }),
             (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
    ...args,
  );
}

const { hostCommand: command } = journeySteps(() => session);

describe('local card integrator through local_tef_request', () => {
  const healthProbesWithToken = () =>
    integrator.requestsTo('GET', '/health').filter((request) => request.headers.authorization === 'Bearer tok-e2e').length;

  test('health, authorisation and cancellation reach the integrator with the bearer token', async () => {
    const seen = await inWindow(
      async (d, endpoint) => {
        const port = new d.LocalRestTef({ endpoint, token: 'tok-e2e', merchantId: 'M-1', timeoutSeconds: 45 });
        return {
          health: await port.health(),
          authorization: await port.authorize({ amount: 19.9, paymentMethod: 'CARD', idempotencyKey: 'row-e2e-1', saleId: 'sale-e2e-1', cardType: 'CREDIT' }),
          cancelled: await port.cancel('NSU/77').then(() => true),
        };
      },
      `${integrator.origin}/`,
    );
    assert.equal(seen.ok, true, seen.error);
    assert.deepEqual(seen.value.health, {
      kind: 'TEF',
      name: 'TEF local',
      status: 'READY',
      message: 'O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.',
    });
    assert.deepEqual(seen.value.authorization, {
      transactionId: 'TX-row-e2e-1',
      authorizationCode: 'A1B2C3',
      acquirerDocument: '01027058000191',
      cardBrand: 'VISA',
    });
    assert.equal(
      integrator.requestsTo('POST', '/transactions')[0].body,
      '{"amount":19.9,"paymentMethod":"CARD","idempotencyKey":"row-e2e-1","saleId":"sale-e2e-1","cardType":"CREDIT","merchantId":"M-1"}',
    );
    assert.ok(integrator.requests.every((request) => request.headers.authorization === 'Bearer tok-e2e'));
    assert.deepEqual(integrator.cancellations, ['NSU/77']);
    assert.equal(integrator.requests.at(-1).path, '/transactions/NSU%2F77/cancel');
  });

  test('a refused credential, a redirect, a slow answer and a closed port, as the host reports them', async () => {
    integrator.script('POST', '/transactions', { status: 302, headers: { location: `${integrator.origin}/health` } });
    integrator.script('POST', '/transactions', { delayMs: 4500, passThrough: true });
    const probesBefore = healthProbesWithToken();
    const seen = await inWindow(
      async (d, endpoint) => {
        const request = { amount: 5, paymentMethod: 'CARD', idempotencyKey: 'row-e2e-2', saleId: 'sale-e2e-2', cardType: 'DEBIT' };
        const failure = (promise) => promise.then(() => 'no failure', (error) => error.message);
        return {
          refused: await new d.LocalRestTef({ endpoint, token: 'wrong', timeoutSeconds: 45 }).health(),
          redirect: await failure(new d.LocalRestTef({ endpoint, token: 'tok-e2e', timeoutSeconds: 45 }).authorize(request)),
          slow: await failure(new d.LocalRestTef({ endpoint, token: 'tok-e2e', timeoutSeconds: 3 }).authorize(request)),
          closed: await new d.LocalRestTef({ endpoint: 'http://127.0.0.1:9', timeoutSeconds: 45 }).health(),
        };
      },
      integrator.origin,
    );
    assert.equal(seen.ok, true, seen.error);
    assert.deepEqual(seen.value.refused, {
      kind: 'TEF',
      name: 'TEF local',
      status: 'ERROR',
      message: 'O integrador TEF respondeu, mas recusou a credencial (401).',
    });
    assert.equal(seen.value.redirect, 'O integrador TEF respondeu com erro HTTP 302.');
    assert.equal(seen.value.slow, 'O integrador TEF demorou demais para responder');
    assert.equal(seen.value.closed.status, 'DISCONNECTED');
    assert.equal(seen.value.closed.message, 'Nenhum integrador TEF compatível respondeu nesse endereço');
    assert.equal(healthProbesWithToken(), probesBefore, 'the redirect is not followed');
  });
});

describe('Payer checkout through local_tef_request and the host ledger', () => {
  const SCOPE = 'company-e2e:unit-e2e:terminal-e2e';
  const authorize = (endpoint, scope, row) =>
    inWindow(
      (d, endpoint, scope, row) =>
        new d.PayerTef({ endpoint, scope, timeoutSeconds: 5 }).authorize({
          amount: 0.1 + 0.2,
          paymentMethod: 'CARD',
          idempotencyKey: row,
          saleId: 'sale-e2e-payer',
          cardType: 'DEBIT',
        }),
      endpoint,
      scope,
      row,
    );

  test('a time-out leaves the attempt pending; the retry sends no new order and takes the approval', async () => {
    const first = await authorize(payer.origin, SCOPE, 'row-e2e-payer-1');
    assert.deepEqual(first, {
      ok: false,
      error: 'Resultado Payer ainda não confirmado. Não cobre novamente. Clique em Consultar pagamento Payer para verificar a mesma ordem sem reenviar.',
    });
    assert.equal(payer.orders.length, 1);
    assert.deepEqual(payer.orders[0], {
      command: 'PAYMENT',
      value: 0.3,
      paymentMethod: 'CARD',
      paymentType: 'DEBIT',
      paymentMethodSubType: 'FULL_PAYMENT',
      documentNumber: 'TORVIN-row-e2e-payer-1',
    });
    const pending = await command('payer_unsettled');
    assert.equal(pending.ok, true, pending.error);
    assert.equal(pending.value.status, 'PENDING');
    assert.equal(pending.value.endpoint, payer.origin);

    const health = await inWindow((d, endpoint, scope) => new d.PayerTef({ endpoint, scope }).health(), payer.origin, SCOPE);
    assert.equal(health.value.status, 'ERROR');
    assert.equal(health.value.message, 'Pagamento sem resultado confirmado da venda sale-e2e-payer. Retome essa venda; não cobre novamente.');

    const other = await authorize(payer.origin, SCOPE, 'row-e2e-payer-2');
    assert.equal(other.error, 'Existe pagamento Payer da venda sale-e2e-payer. Retome essa venda antes de iniciar outro.');

    payer.approve();
    const retry = await authorize(payer.origin, SCOPE, 'row-e2e-payer-1');
    assert.equal(retry.ok, true, retry.error);
    assert.deepEqual(retry.value, {
      transactionId: 'PAYER-4471',
      authorizationCode: '998877',
      acquirerDocument: '01027058000191',
      cardBrand: 'MASTERCARD',
    });
    assert.equal(payer.orders.length, 1, 'the retry sends no new order');
    assert.equal((await command('payer_unsettled')).value.status, 'APPROVED');

    // The stored approval is answered again at once, without asking the checkout.
    const asked = payer.requests.length;
    assert.deepEqual((await authorize(payer.origin, SCOPE, 'row-e2e-payer-1')).value, retry.value);
    assert.equal(payer.requests.length, asked);

    const completed = await inWindow(
      (d, endpoint, scope) => new d.PayerTef({ endpoint, scope }).completeSale('sale-e2e-payer'),
      payer.origin,
      SCOPE,
    );
    assert.equal(completed.ok, true, completed.error);
    assert.deepEqual(await command('payer_unsettled'), { ok: true, value: null });
  });

  test('a rejection is recorded through reconcilePending and frees the ledger', async () => {
    payer.setResponse(null);
    const started = authorize(payer.origin, SCOPE, 'row-e2e-payer-3');
    await until(() => payer.orders.length === 2);
    payer.reject();
    assert.equal((await started).error, 'Pagamento recusado pela Payer. Feche e reabra o pagamento para tentar novamente.');
    assert.deepEqual(await command('payer_unsettled'), { ok: true, value: null });
    const reconciled = await inWindow((d, endpoint, scope) => new d.PayerTef({ endpoint, scope }).reconcilePending(), payer.origin, SCOPE);
    assert.deepEqual(reconciled, { ok: true, value: null });
  });
});

// A grayscale PNG of the DANFC-e's 80 mm width, stored without compression levels that matter.
function danfcePng(width, height) {
  const be32 = (value) => {
    const bytes = Buffer.alloc(4);
    bytes.writeUInt32BE(value);
    return bytes;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    return Buffer.concat([be32(data.length), body, be32(crc32(body))]);
  };
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(width + 1, 255);
    row[0] = 0;
    for (let x = 0; x < width; x++) if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4 || Math.floor(y / 40) % 2 === 0) row[x + 1] = 0;
    rows.push(row);
  }
  const header = Buffer.concat([be32(width), be32(height), Buffer.from([8, 0, 0, 0, 0])]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

describe('SystemPrinter into the private CUPS server', () => {
  const spooled = (file) => join(cupsRoot, 'out', file);
  const printedPages = async (file) => {
    const path = spooled(file);
    const text = await printedDocument(path);
    assert.ok(text, `nothing was printed into ${path}`);
    return text.match(/%%Page: /g)?.length ?? 0;
  };

  test('lists the queues as the host answers them', async () => {
    const listed = await inWindow((d) => d.listPrinters(true));
    assert.equal(listed.ok, true, listed.error);
    assert.deepEqual(listed.value.map((queue) => [queue.name, queue.isDefault, queue.offline]), [
      ['Danfce', false, false],
      ['Parada', false, true],
      ['Recibo', true, false],
    ]);
    const health = await inWindow(async (d) => [
      await new d.SystemPrinter('__WINDOWS_DEFAULT__', 80).health(),
      await new d.SystemPrinter('parada', 80).health(),
    ]);
    assert.equal(health.value[0].status, 'READY');
    assert.equal(health.value[0].name, 'Recibo');
    assert.deepEqual(health.value[1], {
      kind: 'THERMAL_PRINTER',
      name: 'Parada',
      status: 'DISCONNECTED',
      message: 'A fila existe, mas o Windows informa que a impressora está offline.',
    });
  });

  test('prints a text document on the default queue', async () => {
    const printed = await inWindow((d) =>
      new d.SystemPrinter('__WINDOWS_DEFAULT__', 80).print({
        title: 'TORVIN · TESTE DE IMPRESSÃO',
        lines: [{ text: '16/12/2026 12:00' }, { text: 'Impressora configurada com sucesso.' }],
      }),
    );
    assert.deepEqual(printed, { ok: true, value: null });
    assert.equal(await printedPages('recibo.ps'), 1);
  });

  test('prints the DANFC-e image on its queue, and refuses an offline queue before the host', async () => {
    const png = danfcePng(600, 1200).toString('base64');
    const pdf = Buffer.from('%PDF-1.4\n%%EOF\n').toString('base64');
    const printed = await inWindow(
      (d, pdfBase64, pngBase64) =>
        new d.SystemPrinter('danfce', 80).print({ title: 'DANFC-e', fiscal: true, lines: [], graphic: { kind: 'DANFCE_80MM', pdfBase64, pngBase64 } }),
      pdf,
      png,
    );
    assert.deepEqual(printed, { ok: true, value: null });
    assert.equal(await printedPages('danfce.ps'), 1);

    const offline = await inWindow((d) => new d.SystemPrinter('Parada', 80).print({ title: 'x', lines: [] }));
    assert.deepEqual(offline, { ok: false, error: 'A impressora Parada está marcada como offline no Windows.' });
    assert.equal(existsSync(spooled('parada.ps')), false);
  });
});
