// A keyboard-wedge scanner at the counter with a catalogue of 100 000 products and the ERP
// out of reach: thirty codes of products spread over the catalogue, read one
// after another at a scanner's pace (real key events on the display, 8 ms a
// key, each code ended by Enter), all reach the cart, each on its own line,
// in the order scanned, and the search field is left empty.
//
// Exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { largeCatalogue, largeProductBarcode, largeProductName } from '../../web/test/fake-erp/largeCatalogue.mjs';
import { WAIT, openProgram, typeOnKeyboard, until, untilText } from './harness.mjs';
import { closeJourney, journeyEnvironment, journeySteps, startSeededErp } from './journeySteps.mjs';

const { binary, screen } = await journeyEnvironment();

const PRODUCTS = 100_000;
const SCANNED = Array.from({ length: 30 }, (_, scan) => Math.floor(((scan + 0.5) * PRODUCTS) / 30));
const SCANNER_KEY_MS = 8;

let erp;
let program;
const session = () => program.session;
const { clickOnCounterAt, goOffline, restartConfigured, signInAndActivate } = journeySteps(session);

const cartLines = () =>
  session().execute(`return [...document.querySelectorAll('.cart-table tbody tr')].map((row) =>
    [row.querySelector('b')?.textContent, row.querySelector('.qty span')?.textContent]);`);

before(async () => {
  erp = await startSeededErp({ products: largeCatalogue(PRODUCTS), openCash: 'cash-e2e-scan-burst' });
  program = await openProgram(screen.display, binary);
});

after(() => closeJourney({ program, erp, screen }));

describe('a scan burst offline', () => {
  test('a terminal reading a keyboard scanner, activated with 100 000 products, then without the ERP', async () => {
    await restartConfigured(program, { simulatorMode: false });
    await signInAndActivate(erp);
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav', timeout: WAIT.screen });
    await goOffline(erp);
    await untilText(session(), 'Venda vazia', { css: '.cart-table' });
  });

  test('thirty codes scanned back to back each put their line in the cart, in order', async () => {
    await clickOnCounterAt('#pos-search');
    const burst = SCANNED.map((index) => `${largeProductBarcode(index)}\r`).join('');
    typeOnKeyboard(screen.display, burst, { keyDelayMs: SCANNER_KEY_MS });
    const expected = SCANNED.map((index) => [largeProductName(index), '1']);
    // The cart is done once it holds as many units as codes were scanned, or
    // once it stops changing (a lost code leaves it short for good).
    const settled = await until(async () => {
      const lines = await cartLines();
      const units = lines.reduce((sum, [, quantity]) => sum + Number(quantity), 0);
      return units >= SCANNED.length ? lines : undefined;
    }, { timeout: WAIT.screen, every: 250 });
    const lines = settled ?? (await cartLines());
    await session().screenshot('scan-burst-01-cart');
    assert.deepEqual(lines, expected, `the cart after the burst: ${JSON.stringify(lines)}`);
    assert.equal(await session().execute('return document.getElementById("pos-search").value'), '', 'the search field is empty after the last code');
  });
});
