// Paying and closing in the real window against the fake ERP: the cash opened,
// a sale paid part in cash (change shown) and part by card through a fake card
// integrator on 127.0.0.1 reached by the host's local_tef_request, the receipt
// printed into the private CUPS server; the same with the ERP refusing the
// first finalization and the dialog closed and reopened (one authorisation
// only); then offline: a supply, a discount approved by the host's real PIN
// check and its lockout count, a sale into the outbox, and once the ERP is
// back the synchronisation loop delivers every event.
//
// Run by CTest under tests/printing/run-with-cupsd (which passes
// PDV_CUPS_ROOT); exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { randomBytes, scryptSync } from 'node:crypto';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startFakeIntegrator } from '../../web/test/fake-card/fakeIntegrator.mjs';
import { snapshotOf } from '../../web/test/fake-erp/seed.mjs';
import { KEY, TERMINAL_ID, openProgram, printedDocument, startErp, until, untilText } from './harness.mjs';
import { journeyEnvironment, journeySteps, unitProduct } from './journeySteps.mjs';

const { binary, cupsRoot, screen } = await journeyEnvironment({ cups: true });

const CHEESE = '7890000000031';
const MANAGER_PIN = '24681357';

// The manager's PIN as the ERP sends it in the snapshot: scrypt N=16384, r=8, p=1, URL-safe base64 without padding.
function pinHash(pin) {
  const salt = randomBytes(16);
  const hash = scryptSync(pin, salt, 32, { N: 16384, r: 8, p: 1 });
  return `scrypt$16384$8$1$${salt.toString('base64url')}$${hash.toString('base64url')}`;
}

let erp;
let integrator;
let program;
const session = () => program.session;

const { invoke, clickButton, clickOnCounter, retype, choose, scan, signInAndActivate, fillCashOpening } = journeySteps(session);

// Marks the payment rows so a selector can name the n-th (from 1).
const row = async (n) => {
  await session().execute(
    `document.querySelectorAll('.payment-dialog .payment-row').forEach((node, index) => node.setAttribute('data-e2e-row', String(index + 1)));`,
  );
  return `[data-e2e-row="${n}"]`;
};

// The cart's lines; an empty cart's one row is its "Venda vazia" text, not a line.
const cartLines = () =>
  session().execute(`return [...document.querySelectorAll('.cart-table tbody tr')].filter((row) => row.querySelector('td.qty')).length;`);
const saleOnScreen = () => session().execute(`return document.querySelector('.checkout-summary .eyebrow')?.textContent ?? '';`);
const errorBar = () => session().text('.pos-error span');

// Money texts carry a no-break space after "R$"; compared with plain spaces.
async function untilShown(css, text, timeout = 15000) {
  const plain = async () => (await session().text(css).catch(() => '')).replace(/\s+/g, ' ');
  const seen = await until(async () => ((await plain()).includes(text) ? true : undefined), { timeout, every: 100 });
  assert.ok(seen, `"${text}" never appeared in ${css}; it shows: ${JSON.stringify(await plain())}`);
}

// F10 on the counter, done once the payment dialog is on the screen.
async function openPaymentDialog() {
  await session().press(KEY.F10);
  const opened = await until(() => session().exists('.payment-dialog'));
  assert.ok(opened, `F10 opened no payment dialog; the error bar says: ${JSON.stringify(await errorBar())}`);
}

// The cash row of the total becomes `cash` with `tendered` handed over, and a
// card row takes the rest; done once the dialog shows the sum of the two.
async function splitCashAndCard({ cash, tendered, card }) {
  await retype(`${await row(1)} input[aria-label="Valor do pagamento"]`, cash);
  if (tendered !== '') await retype(`${await row(1)} input[aria-label="Valor recebido em dinheiro"]`, tendered);
  await session().click('.payment-dialog .payment-add');
  await until(async () => (await session().execute(`return document.querySelectorAll('.payment-dialog .payment-row').length;`)) === 2);
  await choose(`${await row(2)} select[aria-label="Forma de pagamento"]`, 'CARD_TEF');
  await retype(`${await row(2)} input[aria-label="Valor do pagamento"]`, card);
  const informed = (Number(cash) + Number(card)).toFixed(2).replace('.', ',');
  await untilShown('.payment-dialog .totals', `Informado R$ ${informed}`);
}

before(async () => {
  erp = await startErp();
  erp.state.products.push(unitProduct({ id: 'product-cheese', name: 'Queijo minas 1 kg', sku: 'QMI1', barcode: CHEESE, price: '30.00' }));
  // Every snapshot carries one discount approver with a PIN hash, as the ERP sends it.
  const approver = { id: 'manager-1', name: 'Gerente Maria', pinHash: pinHash(MANAGER_PIN) };
  for (let answer = 0; answer < 20; answer += 1) {
    erp.script('GET', `/sync/bootstrap/${TERMINAL_ID}`, () => ({
      body: { ...snapshotOf(erp.state, TERMINAL_ID), discountApprovers: [approver] },
    }));
  }
  integrator = await startFakeIntegrator({ token: 'tok-e2e' });
  program = await openProgram(screen.display, binary);
});

after(async () => {
  await program?.close();
  await erp?.close();
  await integrator?.close();
  screen.stop();
});

describe('paying and closing', () => {
  test('a terminal with the card integrator, the receipt printer and the drawer, signed in and bound', async () => {
    await untilText(session(), 'Entrar no terminal', { timeout: 20000 });
    await signInAndActivate(erp);

    const { configuration } = await invoke('bootstrap');
    await invoke('save_terminal_configuration', {
      configuration: {
        ...configuration,
        simulatorMode: false,
        tefMode: 'LOCAL_REST',
        tefEndpoint: integrator.origin,
        tefToken: 'tok-e2e',
        tefMerchantId: 'M-1',
        printerMode: 'SYSTEM',
        printerName: 'Recibo',
        autoPrintNonFiscal: true,
        openDrawerOnCash: true,
      },
    });
    await program.restart();
    await until(() => session().exists('.terminal-shell .pos-workspace'), { timeout: 30000 });
    await untilText(session(), 'Caixa fechado', { css: '.pos-nav' });
  });

  test('the cash is opened with its change fund', async () => {
    await fillCashOpening('100');
    await session().screenshot('payment-01-open-cash');
    await clickOnCounter('Confirmar abertura', '.cash-screen');
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav' });
    const [opened] = erp.requestsTo('POST', '/pos/cash-sessions/open');
    assert.equal(opened.json.openingAmount, 100);
    await session().screenshot('payment-02-cash-open');
    await session().press(KEY.F3);
  });

  test('a sale paid part in cash with change and part by card, printed', async () => {
    await session().click('#pos-search');
    await scan(CHEESE);
    assert.ok(await until(async () => (await cartLines()) === 1, { timeout: 15000 }), 'the scanned cheese is a line of the cart');
    await openPaymentDialog();
    await splitCashAndCard({ cash: '20', tendered: '50', card: '10' });
    await untilShown('.payment-balance', 'Troco em dinheiro R$ 30,00');
    await session().screenshot('payment-03-mixed-payment');
    const since = Date.now();
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    await until(async () => !(await session().exists('.payment-dialog')), { timeout: 30000 });
    const [sale] = erp.state.sales;
    assert.equal(sale.status, 'FINALIZED');
    assert.deepEqual(
      sale.payments.map((payment) => [payment.method, payment.amount, payment.reference, payment.changeAmount]),
      [
        ['CASH', '20.00', null, '30.00'],
        ['CARD_TEF', '10.00', sale.payments[1].reference, '0.00'],
      ],
    );
    assert.match(sale.payments[1].reference, /^TX-/);
    assert.equal(integrator.authorizations.length, 1);
    assert.deepEqual(integrator.authorizations[0], {
      amount: 10,
      paymentMethod: 'CARD',
      idempotencyKey: sale.payments[1].reference.slice(3),
      saleId: sale.id,
      cardType: 'DEBIT',
      merchantId: 'M-1',
    });
    const receipt = await printedDocument(join(cupsRoot, 'out', 'recibo.ps'), { since });
    assert.ok(receipt, 'the receipt reached the Recibo queue');
    assert.ok(existsSync(join(cupsRoot, 'spool')), 'the server keeps the job files');
    await untilText(session(), 'Venda vazia', { css: '.cart-table' });
    await session().screenshot('payment-04-finished');
  });

  test('the ERP refuses the first finalization: closing and reopening the dialog charges the card once', async () => {
    await session().click('#pos-search');
    await scan(CHEESE);
    assert.ok(await until(async () => (await cartLines()) === 1, { timeout: 15000 }), 'the scanned cheese is a line of the cart');
    const sale = erp.state.sales[1];
    erp.script('POST', `/pos/sales/${sale.id}/finalize`, { status: 503, body: { message: 'ERP em manutenção' } });
    await openPaymentDialog();
    await splitCashAndCard({ cash: '20', tendered: '', card: '10' });
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    await untilText(session(), 'ERP em manutenção', { css: '.payment-dialog' });
    assert.equal(integrator.authorizations.length, 2, 'the card of this sale was authorised');
    await session().screenshot('payment-05-finalize-refused');

    await session().click('.payment-dialog .dialog-close');
    await until(async () => !(await session().exists('.payment-dialog')));
    await openPaymentDialog();
    assert.equal(
      await session().execute(`return document.querySelectorAll('.payment-dialog .payment-row').length;`),
      2,
      'the rows built for this sale are back',
    );
    assert.equal(await session().execute(`return document.querySelectorAll('.payment-row select')[1].disabled;`), true);
    await session().screenshot('payment-06-reopened');
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    await until(async () => !(await session().exists('.payment-dialog')), { timeout: 30000 });
    // The dialog closes once the ERP has the sale; the receipt, the drawer and
    // the reload follow under the finalizing cover, and the counter is the
    // cashier's again once the next sale has started.
    await untilText(session(), 'Venda vazia', { css: '.cart-table', timeout: 30000 });
    assert.ok(await until(async () => !(await session().exists('.pos-finalizing')), { timeout: 30000 }), 'the finalizing cover went away');
    assert.equal(sale.status, 'FINALIZED');
    assert.equal(integrator.authorizations.length, 2, 'no second charge');
    const keys = erp.requestsTo('POST', `/pos/sales/${sale.id}/finalize`).map((call) => call.json.payments.map((p) => p.idempotencyKey));
    assert.deepEqual(keys[1], keys[0]);
  });

  test('offline: a supply, a discount approved by the host PIN check, and a cash sale go to the outbox', async () => {
    erp.fail('unreachable');
    await session().press(KEY.F9);
    await untilText(session(), 'Modo offline', { css: '.terminal-header', timeout: 30000 });
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav' });

    await session().press(KEY.F4);
    await untilText(session(), 'Conferir e fechar', { css: '.cash-screen' });
    await clickOnCounter('Suprimento', '.cash-screen');
    await until(() => session().exists('.prompt-dialog input'));
    await session().type('.prompt-dialog input', '15');
    await clickButton('Confirmar', '.prompt-dialog');
    await untilText(session(), 'Justificativa da movimentação', { css: '.prompt-dialog' });
    await session().type('.prompt-dialog input', 'Troco extra');
    await clickButton('Confirmar', '.prompt-dialog');
    await until(async () => !(await session().exists('.prompt-dialog')));
    await session().press(KEY.F3);

    // Found by name in the stored snapshot and added from the results.
    await retype('#pos-search', 'minas');
    await clickOnCounter('Buscar', '.sale-search');
    await untilText(session(), 'Queijo minas 1 kg', { css: '.product-results' });
    await clickOnCounter('Adicionar', '.product-results');
    const local = await until(async () => (await saleOnScreen()).startsWith('Venda OFF-'), { timeout: 15000 });
    await session().screenshot('payment-07-offline-line');
    assert.ok(
      local,
      `no local sale; the error bar says: ${JSON.stringify(await errorBar())}`,
    );
    const askDiscount = async (pin) => {
      await clickOnCounter('Desconto', '.sale-actions');
      const opened = await until(() => session().exists('dialog.discount-dialog input[type="number"]'));
      if (!opened) await session().screenshot('payment-07-no-discount-dialog');
      assert.ok(opened, `the discount dialog did not open; the page shows: ${JSON.stringify(await session().text('.pos-workspace'))}`);
      await session().type('dialog.discount-dialog input[type="number"]', '10');
      await untilShown('.discount-preview', 'R$ 27,00');
      await clickButton('Continuar', 'dialog.discount-dialog');
      await untilText(session(), 'Justificativa do desconto', { css: '.prompt-dialog' });
      await session().type('.prompt-dialog input', 'Cliente fiel');
      await clickButton('Confirmar', '.prompt-dialog');
      await untilText(session(), 'PIN administrativo de 8 dígitos', { css: '.prompt-dialog' });
      await session().type('.prompt-dialog input', pin);
      await clickButton('Confirmar', '.prompt-dialog');
    };
    await askDiscount('11112222');
    await untilText(session(), 'PIN inválido. Restam 4 tentativa(s)', { css: '.pos-error' });
    await session().screenshot('payment-07-pin-refused');
    await askDiscount(MANAGER_PIN);
    await until(async () => (await session().text('.total-amount')).replace(/\s/g, ' ') === 'R$ 27,00', { timeout: 20000 });
    await session().screenshot('payment-08-discount');

    await openPaymentDialog();
    await untilText(session(), 'Será enviada automaticamente quando a conexão retornar.', { css: '.payment-dialog' });
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    await until(async () => !(await session().exists('.payment-dialog')), { timeout: 30000 });
    assert.equal(await errorBar(), '');

    const events = await invoke('get_due_sync_events', { limit: 50 });
    assert.deepEqual(
      events.map((event) => event.eventType),
      ['CASH_SUPPLY_RECORDED', 'SALE_COMPLETED'],
    );
    assert.deepEqual(events[0].payload, { cashSessionId: erp.state.cashSessions[0].id, amount: 15, reason: 'Troco extra' });
    const sale = events[1].payload;
    assert.equal(sale.total, 27);
    assert.equal(sale.manualDiscount, 3);
    assert.deepEqual(sale.discountAuthorization, {
      id: sale.discountAuthorization.id,
      authorizedById: 'manager-1',
      requestedValue: 10,
      reason: 'Cliente fiel',
    });
    assert.deepEqual(sale.payments, [{ method: 'CASH', amount: 27, tenderedAmount: 27, idempotencyKey: sale.payments[0].idempotencyKey }]);
    await session().screenshot('payment-09-offline-sale');
  });

  test('back online, the synchronisation loop delivers the events and they are SYNCED', async () => {
    erp.fail(null);
    await session().press(KEY.F9);
    await until(() => erp.state.sync.received.some((event) => event.eventType === 'SALE_COMPLETED'), { timeout: 60000 });
    assert.deepEqual(
      erp.state.sync.received.map((event) => event.eventType),
      ['CASH_SUPPLY_RECORDED', 'SALE_COMPLETED'],
    );
    const status = await until(async () => {
      const current = await invoke('get_sync_status');
      return current.pending === 0 ? current : undefined;
    }, { timeout: 30000 });
    assert.ok(status, 'nothing left to deliver');
    assert.deepEqual(await invoke('get_due_sync_events', { limit: 50 }), []);
    await session().screenshot('payment-10-synced');
  });
});
