// A catalogue of 100 001 products at the counter, in the real window: with
// the ERP out of reach, a search for "Produto" finds every product, and the
// result list shows its first rows at once and its last row by scrolling
// its own box to the end. The list is drawn a window of rows at a time, so
// the page holds a few rows, never the whole list.
//
// Exits 77 (skipped) when no virtual display can start.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { largeCatalogue, largeProductName } from '../../web/test/fake-erp/largeCatalogue.mjs';
import { KEY, WAIT, openProgram, until, untilText } from './harness.mjs';
import { closeJourney, journeyEnvironment, journeySteps, startSeededErp } from './journeySteps.mjs';

const { binary, screen } = await journeyEnvironment();

const PRODUCTS = 100_001;
const FIRST = largeProductName(0);
const LAST = largeProductName(PRODUCTS - 1);

let erp;
let program;
const session = () => program.session;
const { goOffline, retype, signInAndActivate } = journeySteps(session);

// The names of the rows drawn in the result list, top to bottom: each row shows its product's name in bold.
const drawnNames = () =>
  session().execute(`const box = document.querySelector('.product-results');
    if (box === null) return [];
    return [...box.querySelectorAll('b')]
      .map((name) => ({ name: name.textContent, top: name.getBoundingClientRect().top }))
      .sort((a, b) => a.top - b.top)
      .map((row) => row.name);`);

before(async () => {
  erp = await startSeededErp({ products: largeCatalogue(PRODUCTS), openCash: 'cash-e2e-catalogue' });
  program = await openProgram(screen.display, binary);
});

after(() => closeJourney({ program, erp, screen }));

describe('a large catalogue offline', () => {
  test('a terminal activated with 100 001 products, then without the ERP', async () => {
    await untilText(session(), 'Entrar no terminal', { timeout: WAIT.screen });
    await signInAndActivate(erp);
    await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav', timeout: WAIT.screen });
    await goOffline(erp);
  });

  test('"Produto" finds every product: the first rows at once, a window of rows drawn', async () => {
    await retype('#pos-search', 'Produto');
    await session().press(KEY.Enter);
    const first = await until(async () => {
      const names = await drawnNames();
      return names[0] === FIRST ? names : undefined;
    }, { timeout: WAIT.screen });
    assert.ok(first, `the list's first row never showed ${FIRST}; it shows ${JSON.stringify(await drawnNames())}`);
    assert.deepEqual(first.slice(0, 3), [largeProductName(0), largeProductName(1), largeProductName(2)]);
    assert.ok(first.length < 1000, `${first.length} rows drawn at once for ${PRODUCTS} hits`);
    await session().screenshot('catalogue-01-first-rows');
  });

  test('scrolling the list to its end shows its last row, after the one before it', async () => {
    // The box grows as rows are measured, so each look scrolls to its end again.
    const last = await until(async () => {
      const names = await session().execute(`const box = document.querySelector('.product-results');
        box.scrollTop = box.scrollHeight;
        return [...box.querySelectorAll('b')]
          .map((name) => ({ name: name.textContent, top: name.getBoundingClientRect().top }))
          .sort((a, b) => a.top - b.top)
          .map((row) => row.name);`);
      return names.at(-1) === LAST ? names : undefined;
    }, { timeout: WAIT.screen, every: 100 });
    assert.ok(last, `the list's end never showed ${LAST}; it shows ${JSON.stringify(await drawnNames())}`);
    assert.equal(last.at(-2), largeProductName(PRODUCTS - 2));
    assert.ok(last.length < 1000, `${last.length} rows drawn at the list's end`);
    await session().screenshot('catalogue-02-last-row');
  });
});
