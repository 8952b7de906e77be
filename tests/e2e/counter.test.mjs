// The counter in the real window against the fake ERP: after activation, two
// products scanned with fast keys ending in Enter (the keyboard-wedge
// scanner), a quantity changed, the sale suspended and a new one started;
// then, with the ERP out of reach, a sale from the stored snapshot (search by
// name, scan a barcode) on a local "OFF-" sale whose totals are whole cents.
//
// Exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { KEY, openProgram, until, untilText } from './harness.mjs';
import { closeJourney, journeyEnvironment, journeySteps, startSeededErp, unitProduct } from './journeySteps.mjs';

const { binary, screen } = await journeyEnvironment();

const COFFEE = '7890000000017';
const SODA = '7890000000024';

let erp;
let program;
const session = () => program.session;
const { clickButton, clickOnCounter, clickOnCounterAt, goOffline, restartConfigured, scan, signInAndActivate } = journeySteps(session);

const cartQuantities = () =>
  session().execute(`return [...document.querySelectorAll('.cart-table tbody tr')].map((row) =>
    [row.querySelector('b').textContent, row.querySelector('.qty span').textContent]);`);

const summaryTotal = async () => (await session().text('.total-amount')).replace(/\s/g, ' ');

before(async () => {
  erp = await startSeededErp({
    products: [unitProduct({ id: 'product-3', name: 'Refrigerante lata 350 ml', sku: 'REF350', barcode: SODA, price: '1.10' })],
    openCash: 'cash-e2e-1',
  });
  program = await openProgram(screen.display, binary);
});

after(() => closeJourney({ program, erp, screen }));

describe('the counter', () => {
  test('a terminal reading a keyboard scanner, signed in and bound', async () => {
    await restartConfigured(program, { simulatorMode: false });
    await signInAndActivate(erp);
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav' });
    await untilText(session(), 'Venda vazia', { css: '.cart-table' });
    await session().screenshot('counter-01-empty');
  });

  test('two scanned products go on one ERP sale, a quantity changes', async () => {
    await clickOnCounterAt('#pos-search');
    await scan(COFFEE);
    await until(async () => (await cartQuantities()).length === 1, { timeout: 15000 });
    await scan(SODA);
    await until(async () => (await cartQuantities()).length === 2, { timeout: 15000 });
    const searched = erp.requestsTo('GET', '/pos/products/search').map((request) => request.query.get('query'));
    assert.deepEqual(searched, [COFFEE, SODA], 'each scan searched its whole code once');
    assert.deepEqual(await cartQuantities(), [
      ['Café torrado 500 g', '1'],
      ['Refrigerante lata 350 ml', '1'],
    ]);
    assert.equal(erp.requestsTo('POST', '/pos/sales').length, 1, 'one sale for both scans');
    assert.equal(await session().execute('return document.getElementById("pos-search").value'), '');
    await clickOnCounterAt('button[aria-label="Aumentar Refrigerante lata 350 ml"]');
    await until(async () => (await cartQuantities())[1]?.[1] === '2');
    assert.equal(await summaryTotal(), 'R$ 21,10');
    assert.match(await session().text('.sale-summary'), /3 un\. no carrinho/);
    await session().screenshot('counter-02-sale');
  });

  test('the sale is suspended with a reason and a new one starts', async () => {
    await clickOnCounter('Suspender', '.sale-actions');
    await until(() => session().exists('.prompt-dialog'));
    await untilText(session(), 'Motivo da suspensão', { css: '.prompt-dialog' });
    await session().screenshot('counter-03-suspend');
    await session().type('.prompt-dialog input', 'Cliente foi buscar a carteira');
    // A click: typed this fast, an Enter would end a scan.
    await clickButton('Confirmar', '.prompt-dialog');
    await untilText(session(), 'Venda vazia', { css: '.cart-table' });
    const [suspended] = erp.state.sales;
    assert.equal(suspended.status, 'SUSPENDED');
    await clickOnCounter('Nova venda', '.sale-search');
    assert.equal(
      await until(() => session().execute('return document.activeElement && document.activeElement.id === "pos-search"')),
      true,
      'the search field has the focus',
    );
    await scan(COFFEE);
    await until(async () => (await cartQuantities()).length === 1, { timeout: 15000 });
    assert.equal(erp.state.sales.length, 2, 'the next scan opens a new sale');
    await session().screenshot('counter-04-new-sale');
    await clickOnCounter('Nova venda', '.sale-search');
    await untilText(session(), 'Venda vazia', { css: '.cart-table' });
  });

  test('with the ERP out of reach, the snapshot sells on a local "OFF-" sale in whole cents', async () => {
    await goOffline(erp);
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav' });

    await session().type('#pos-search', 'refri', { clear: true });
    await session().press(KEY.Enter);
    await untilText(session(), 'Refrigerante lata 350 ml', { css: '.product-results' });
    await session().screenshot('counter-05-offline-search');
    await clickOnCounter('Adicionar', '.product-results');
    await until(async () => (await cartQuantities()).length === 1);
    await clickOnCounterAt('#pos-search');
    await scan(SODA);
    await scan(SODA);
    await until(async () => (await cartQuantities())[0]?.[1] === '3', { timeout: 15000 });
    // The eyebrow is drawn in capitals.
    assert.match(await session().text('.checkout-summary'), /venda OFF-[0-9A-Z]{8}/i);
    assert.equal(await summaryTotal(), 'R$ 3,30');
    assert.match(await session().text('.cart-table'), /R\$\s3,30/);
    await session().screenshot('counter-06-offline-sale');
  });
});
