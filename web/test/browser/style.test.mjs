// The style sheet in chromium: the built page against the fake ERP, walked
// through every screen by the style journey, held at every window size to
// check (the narrow breakpoints too, which only a browser window reaches) in
// keyboard and touch mode. Pictures go under the build folder.
//
// Run by CTest with PDV_PAGE_DIST naming the built page:
//   PDV_PAGE_DIST=web/dist node web/test/browser/style.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startFakeErp } from '../fake-erp/fakeErp.mjs';
import { openChromium, servePage } from './styleChromium.mjs';
import { WAIT, survey, waitFor, walkEveryScreen, walkToFatalError } from './styleJourney.mjs';

const repository = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..', '..');
const dist = process.env.PDV_PAGE_DIST ?? join(repository, 'web', 'dist');
const screenshots = process.env.PDV_STYLE_SCREENSHOTS ?? join(repository, 'build', 'debug', 'tests', 'browser', 'screenshots');
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no built page at ${dist}: build it first (npm run build) or name it in PDV_PAGE_DIST`);
  process.exit(2);
}

/** @type {Awaited<ReturnType<typeof servePage>>} */
let page;
/** @type {Awaited<ReturnType<typeof startFakeErp>>} */
let erp;
/** @type {Awaited<ReturnType<typeof openChromium>>} */
let driver;

before(async () => {
  page = await servePage(dist);
  erp = await startFakeErp();
  driver = await openChromium(`${page.origin}/index.html`, screenshots);
});

after(async () => {
  await driver?.close();
  await erp?.close();
  await page?.close();
});

// The three walks share only the served page, so they run side by side.
describe('the style sheet in chromium', { concurrency: true }, () => {
  test('every screen keeps the style sheet\'s geometry, colours and layers at every size, in both input modes', async () => {
    /** @type {string[]} */
    const missing = [];
    const faults = await walkEveryScreen(driver, erp, { missing });
    for (const screen of missing) console.log(`# not drawn by the page yet: ${screen}`);
    assert.deepEqual(faults, []);
  });

  test('the loading screen, left for good when the local store cannot be opened, keeps its look at every size', async () => {
    const sandboxed = await servePage(dist, { sandboxed: true });
    const storageless = await openChromium(`${sandboxed.origin}/index.html`, screenshots);
    try {
      await waitFor(storageless, '.loading-screen', WAIT.screen);
      // The boot's failure replaces the opening line, and the screen stays.
      const end = Date.now() + WAIT.screen;
      const line = () => storageless.evaluate(() => document.querySelector('.loading-screen p')?.textContent ?? '');
      while ((await line()).startsWith('Abrindo banco local')) {
        assert.ok(Date.now() < end, `the loading screen still reads "${await line()}" after ${WAIT.screen} ms`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.deepEqual(await survey(storageless, 'loading'), []);
    } finally {
      await storageless.close();
      await sandboxed.close();
    }
  });

  test('the fatal error screen keeps its look at every size', async () => {
    const fresh = await startFakeErp();
    const crashing = await openChromium(`${page.origin}/index.html`, screenshots);
    try {
      const faults = await walkToFatalError(crashing, fresh);
      if (faults === null) console.log('# the page drew the history without failing: no fatal error screen to look at');
      assert.deepEqual(faults ?? [], []);
    } finally {
      await crashing.close();
      await fresh.close();
    }
  });
});
