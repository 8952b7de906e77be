// The sales history in the real window: after a finished sale, the history
// (F6) finds it, its summary opens on the web view's modal dialog, the
// non-fiscal copy prints into the private CUPS queue (the kept copy's text is
// checked), and a partial return leaves the rest of the line to return.
//
// Run by CTest under tests/printing/run-with-cupsd (which starts the private
// CUPS server and passes PDV_CUPS_ROOT); exits 77 (skipped) when no virtual
// display can start.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { KEY, openProgram, startErp, until, untilText } from './harness.mjs';
import { closeJourney, journeyEnvironment, journeySteps, keptCopiesIn } from './journeySteps.mjs';

const { binary, cupsRoot, screen } = await journeyEnvironment({ cups: true });

let erp;
let program;
const session = () => program.session;
const {
  invoke,
  clickButton,
  untilNoNotice,
  clickOnCounter,
  retype,
  choose,
  scan,
  signInAndActivate,
  fillCashOpening,
  restartConfigured,
} = journeySteps(session);

const keptCopies = () => keptCopiesIn(cupsRoot);

const COFFEE_BARCODE = '7890000000017';
// The sale the counter finished: the ERP's record of it.
const finished = () => erp.state.sales.find((sale) => sale.status === 'FINALIZED');

before(async () => {
  erp = await startErp();
  program = await openProgram(screen.display, binary);
});

after(() =>
  closeJourney(
    { program, erp, screen },
    {
      // The web view may still be writing its shader cache while the fresh
      // folder is removed; remove it again once the writer is gone.
      closeFailed: (error) => {
        if (error?.code !== 'ENOTEMPTY') throw error;
        rmSync(program.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      },
    },
  ),
);

describe('sales history', () => {
  test('a terminal printing on a CUPS queue, signed in and bound', async () => {
    // The printer is set in the stored configuration before the page boots with it.
    await restartConfigured(program, { printerMode: 'SYSTEM', printerName: 'Recibo', printerWidth: 80 });
    await signInAndActivate(erp);
    const stored = (await invoke('bootstrap')).configuration;
    assert.equal(stored.printerMode, 'SYSTEM');
    assert.equal(stored.printerName, 'Recibo');
  });

  test('the counter sells three coffees to a customer, paid in cash', async () => {
    await fillCashOpening('100');
    await clickOnCounter('Confirmar abertura', '.cash-screen');
    await untilText(session(), 'Caixa aberto', { css: '.pos-nav' });
    await session().press(KEY.F3);
    await session().click('#pos-search');
    await scan(COFFEE_BARCODE);
    // A press of "+" while the last change is on its way is dropped, so each
    // press waits until the cart shows the ERP's answer to the one before.
    const shownQuantity = () => session().execute(`return document.querySelector('.cart-table td.qty span')?.textContent ?? '';`);
    const untilShownQuantity = async (quantity) => {
      const shown = await until(async () => (await shownQuantity()) === quantity, { timeout: 15000 });
      assert.ok(shown, `the cart shows quantity ${JSON.stringify(await shownQuantity())}, not ${quantity}`);
    };
    await untilShownQuantity('1');
    for (const quantity of ['2', '3']) {
      await untilNoNotice();
      await session().click('button[aria-label="Aumentar Café torrado 500 g"]');
      await untilShownQuantity(quantity);
    }
    assert.equal(erp.state.sales[0].items[0].quantity, '3');
    await choose('#pos-customer', 'customer-1');
    await until(() => erp.state.sales[0].customer?.id === 'customer-1', { timeout: 15000 });
    await until(() => session().execute('return !document.querySelector(".finalize").disabled'), { timeout: 15000 });
    await session().press(KEY.F10);
    assert.ok(await until(() => session().exists('.payment-dialog')), 'F10 opened the payment dialog');
    await clickButton('Confirmar pagamento e imprimir', '.payment-dialog');
    await until(async () => !(await session().exists('.payment-dialog')), { timeout: 30000 });
    assert.equal(finished()?.total, '56.70');
    // The finalization is over once the counter has started the next sale.
    await untilText(session(), 'Venda vazia', { css: '.cart-table', timeout: 30000 });
    await until(async () => !(await session().exists('.pos-finalizing')), { timeout: 30000 });
  });

  test('F6 lists the finished sale, and the search finds it', async () => {
    await session().press(KEY.F6);
    await untilText(session(), 'Histórico e resumo', { css: '.history-screen' });
    await untilText(session(), finished().number, { css: '.history-list' });
    await session().type('.history-filters input', '  bruno ');
    await untilText(session(), '1 registro(s) exibido(s)', { css: '.history-screen' });
    const figures = await session().text('.history-overview');
    assert.match(figures, /Vendas finalizadas\s*1\b/);
    assert.match(figures, /Total finalizado\s*R\$\s56,70/);
    await session().screenshot('history-01-list');
  });

  test('the summary opens on a modal dialog and Escape closes it', async () => {
    await clickOnCounter('Resumo', '.history-list');
    const opened = await until(() => session().exists('dialog.sale-detail-dialog[open]'));
    if (!opened) await session().screenshot('history-02-no-summary');
    assert.ok(opened, `the summary did not open; the error bar says: ${JSON.stringify(await session().text('.pos-error span'))}`);
    assert.equal(await session().execute('return document.querySelector("dialog.sale-detail-dialog").matches(":modal")'), true);
    const text = await session().text('dialog.sale-detail-dialog');
    assert.match(text, /Cliente:\s*Bruno Cliente/);
    const sellers = finished().sellers.map((entry) => entry.seller.name).join(', ') || 'Não informado';
    assert.ok(text.includes(`Vendedor: ${sellers}`), text);
    assert.match(text, /Promoções e descontos\s*− R\$\s0,00/);
    assert.match(text, /SKU CAF500 · 3 × R\$\s18,90/);
    await session().screenshot('history-02-summary');
    await session().press(KEY.Escape);
    await until(async () => !(await session().exists('dialog.sale-detail-dialog')));
  });

  test('the non-fiscal copy prints into the CUPS queue', async () => {
    const before = keptCopies().length;
    await clickOnCounter('Imprimir venda (não fiscal)', '.history-list');
    const { number } = finished();
    await untilText(session(), `Comprovante não fiscal da venda ${number} enviado para impressão.`);
    const copies = await until(() => {
      const kept = keptCopies();
      return kept.length > before ? kept : undefined;
    });
    assert.ok(copies, 'CUPS kept a copy of the receipt');
    const receipt = copies.find((copy) => copy.includes('COMPROVANTE NÃO FISCAL') && copy.includes(`Venda ${number}`));
    assert.ok(receipt, `the kept copy is the receipt: ${copies.at(-1)}`);
    const lines = receipt.split('\n');
    assert.equal(lines[0], 'COMPROVANTE NÃO FISCAL');
    assert.equal(lines[1], '-'.repeat(48));
    assert.equal(lines[2], `Venda ${number}`);
    for (const expected of [
      'Situação: Finalizada',
      'Cliente: Bruno Cliente',
      'CAF500 - Café torrado 500 g',
      '3 x R$\u00a018,90 = R$\u00a056,70',
      'Descontos: R$\u00a00,00',
      'TOTAL: R$\u00a056,70',
      'Dinheiro: R$\u00a056,70',
      'Troco: R$\u00a00,00',
      'NÃO SUBSTITUI A NOTA FISCAL',
    ]) {
      assert.ok(lines.includes(expected), `the receipt holds "${expected}": ${JSON.stringify(lines)}`);
    }
    assert.ok(!lines.includes('NÃO COMPROVA PAGAMENTO'), 'a finished sale is not marked unpaid');
    await session().screenshot('history-03-printed');
  });

  test('a partial return leaves the rest of the line to return', async () => {
    await clickOnCounter('Trocar/devolver', '.history-list');
    await until(() => session().exists('.return-dialog'));
    const sale = finished();
    const coffee = `.return-dialog input[name="quantity:${sale.items[0].id}"]`;
    assert.equal(await session().execute(`return document.querySelector('${coffee}').value`), '3');
    await retype(coffee, '1');
    await session().type('.return-dialog textarea[name="reason"]', 'Embalagem danificada');
    await session().screenshot('history-04-return');
    await clickButton('Confirmar operação', '.return-dialog');
    await untilText(session(), 'Devolução concluída e crédito disponibilizado ao cliente.');
    assert.equal(await session().exists('.return-dialog'), false);
    const [posted] = erp.requestsTo('POST', `/pos/sales/${sale.id}/returns`);
    assert.deepEqual(
      { ...posted.json, idempotencyKey: typeof posted.json.idempotencyKey },
      {
        type: 'RETURN',
        refundMethod: 'STORE_CREDIT',
        reason: 'Embalagem danificada',
        items: [{ saleItemId: sale.items[0].id, quantity: 1 }],
        idempotencyKey: 'string',
      },
    );

    await clickOnCounter('Trocar/devolver', '.history-list');
    await until(() => session().exists('.return-dialog'));
    const left = await session().execute(
      `const field = document.querySelector('${coffee}');
       return [field.value, field.max, field.closest('tr').cells[2].textContent];`,
    );
    assert.deepEqual(left, ['2', '2', '1']);
    await session().screenshot('history-05-remaining');
    await clickButton('Cancelar', '.return-dialog');
    await until(async () => !(await session().exists('.return-dialog')));
  });
});
