// The style journey: the cashier's way through every screen of the built
// page against the fake ERP, stopping at each screen to hold its geometry and
// computed styles against the style sheet's rules at every window size to
// check, in keyboard mode and then in touch mode, and to save pictures at
// 1280 x 800 and 1024 x 640. One journey for every engine: it speaks only the
// small driver of styleChromium.mjs (the real window gives the same one).
import { checkLayout, probeLayout, sizesToCheck } from './styleProbe.mjs';

/** @typedef {import('./styleChromium.mjs').StyleDriver} StyleDriver */
/** @typedef {import('./styleProbe.mjs').LayoutReport} LayoutReport */
/** @typedef {(name: string, sizes?: [number, number][]) => Promise<void>} Look surveys the current screen */

const PICTURE_SIZES = /** @type {const} */ ([
  [1280, 800],
  [1024, 640],
]);

const sleep = (/** @type {number} */ ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * How long a step waits for its state before it fails: long enough for the
 * slowest machine (two busy cores, a page that starts cold), as a step ends
 * as soon as its state is reached. `control`: an element shown or gone, a
 * text drawn; `screen`: a screen after a sign-in, a reload or going offline.
 */
export const WAIT = /** @type {{ readonly control: number, readonly screen: number }} */ (Object.freeze({ control: 60_000, screen: 120_000 }));

/**
 * Runs the probe after the page has laid out the current size.
 * @param {StyleDriver} driver
 * @returns {Promise<LayoutReport>}
 */
export async function probe(driver) {
  // Two frames, so the page has laid out the new size before it is measured.
  await driver.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
  return driver.evaluate(probeLayout);
}

/**
 * Waits until a selector matches a shown element; throws with the page's text.
 * @param {StyleDriver} driver
 * @param {string} css
 * @param {number} [timeout]
 */
export async function waitFor(driver, css, timeout = WAIT.control) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = await driver.evaluate((/** @type {string} */ selector) => {
      const element = document.querySelector(selector);
      return element != null && element.getClientRects().length > 0;
    }, css);
    if (found) return;
    if (Date.now() > end) {
      const text = await driver.evaluate(() => document.body.innerText.slice(0, 400));
      throw new Error(`${css} never appeared; the page shows: ${JSON.stringify(text)}`);
    }
    await sleep(100);
  }
}

/**
 * Waits until nothing matches a selector any more.
 * @param {StyleDriver} driver
 * @param {string} css
 */
async function waitGone(driver, css, timeout = WAIT.control) {
  const end = Date.now() + timeout;
  while (await driver.evaluate((/** @type {string} */ selector) => document.querySelector(selector) != null, css)) {
    if (Date.now() > end) throw new Error(`${css} never went away`);
    await sleep(100);
  }
}

/**
 * Waits until the page (or the first match of css) shows a text.
 * @param {StyleDriver} driver
 * @param {string} text
 * @param {string} [css]
 */
async function waitText(driver, text, css = 'body', timeout = WAIT.control) {
  const end = Date.now() + timeout;
  for (;;) {
    const shown = await driver.evaluate(
      (/** @type {[string, string]} */ [selector, wanted]) => (document.querySelector(selector)?.textContent ?? '').includes(wanted),
      [css, text],
    );
    if (shown) return;
    if (Date.now() > end) {
      const page = await driver.evaluate(() => document.body.innerText.slice(0, 400));
      throw new Error(`"${text}" never appeared in ${css}; the page shows: ${JSON.stringify(page)}`);
    }
    await sleep(100);
  }
}

/**
 * Looks at the current screen at every size: gives the faults found and saves
 * its pictures. The window is left at 1280 x 800.
 * @param {StyleDriver} driver
 * @param {string} name
 * @param {{ sizes?: [number, number][], pictures?: boolean }} [options]
 * @returns {Promise<string[]>}
 */
export async function survey(driver, name, { sizes = sizesToCheck(driver.minimum), pictures = true } = {}) {
  /** @type {string[]} */
  const faults = [];
  let mode = '';
  for (const [width, height] of sizes) {
    await driver.resize(width, height);
    const report = await probe(driver);
    mode = report.mode ?? '';
    faults.push(...checkLayout(report).map((fault) => `[${driver.engine} ${name}] ${fault}`));
  }
  if (pictures) {
    for (const [width, height] of PICTURE_SIZES) {
      await driver.resize(width, height);
      await probe(driver);
      await driver.screenshot(`style-${name}${mode ? `-${mode}` : ''}-${width}x${height}`);
    }
  }
  await driver.resize(1280, 800);
  return faults;
}

/** Sales of every status for the history, one of a status the style sheet does not know. */
function seedHistory(/** @type {import('../fake-erp/fakeErp.mjs').FakeErp} */ erp) {
  const statuses = ['FINALIZED', 'SUSPENDED', 'PRE_SALE', 'CANCELLED', 'DRAFT', 'ARCHIVED'];
  statuses.forEach((status, index) => {
    erp.state.sales.push({
      id: `history-sale-${index + 1}`,
      number: String(900 + index),
      status,
      terminalId: 'terminal-1',
      businessUnitId: 'unit-1',
      cashSessionId: 'earlier-session',
      originalSubtotal: '37.80',
      promotionDiscount: '0.00',
      manualDiscount: '0.00',
      total: '37.80',
      changeAmount: '0.00',
      createdAt: new Date(Date.UTC(2026, 11, 15, 12, index)).toISOString(),
      customer: index % 2 === 0 ? { id: 'customer-1', name: 'Bruno Cliente', document: '12345678909' } : null,
      sellers: [],
      items: [{ id: `history-item-${index + 1}`, sku: 'CAF500', name: 'Café torrado 500 g', quantity: '2', unitPrice: '18.90', finalTotal: '37.80', originalTotal: '37.80', originalUnitPrice: '18.90' }],
      discounts: [],
      payments: status === 'FINALIZED' ? [{ id: `history-payment-${index + 1}`, method: 'CASH', amount: '37.80' }] : [],
      returns: [],
    });
  });
}

/**
 * @param {StyleDriver} driver
 * @param {string} css
 */
const exists = (driver, css) =>
  driver.evaluate((/** @type {string} */ selector) => {
    const element = document.querySelector(selector);
    return element != null && element.getClientRects().length > 0;
  }, css);

/**
 * The journey over every screen; gives every fault found, and names in
 * `missing` the screens the page does not draw yet.
 * @param {StyleDriver} driver
 * @param {import('../fake-erp/fakeErp.mjs').FakeErp} erp
 * @param {{ missing?: string[] }} [options]
 * @returns {Promise<string[]>}
 */
export async function walkEveryScreen(driver, erp, { missing = [] } = {}) {
  /** @type {string[]} */
  const faults = [];
  /** @type {Look} */
  const look = async (name, sizes) => {
    faults.push(...(await survey(driver, name, sizes ? { sizes } : {})));
  };
  // A newer version is published: the banner shows over every workspace state.
  erp.setManifest({ version: '99.0.0' });
  seedHistory(erp);

  await waitFor(driver, '.access-shell', WAIT.screen);
  await look('login');
  await signIn(driver, erp.baseUrl);

  await waitFor(driver, '.setup-shell', WAIT.screen);
  await look('setup');
  await activateFirstTerminal(driver);

  await waitFor(driver, '.terminal-shell .pos-workspace', WAIT.screen);
  await waitFor(driver, '.update-available');
  await look('sale-cash-closed');

  // A scan before the cash is open: the workspace's error bar.
  await driver.fill('#pos-search', 'CAF500');
  await driver.press('Enter');
  await waitFor(driver, '.pos-error');
  await look('sale-error');
  await driver.click('.pos-error button');
  await waitGone(driver, '.pos-error');

  // The update banner stays above the device centre. Then the cashier puts
  // it off, as it would otherwise lie over the corner of every dialog.
  await driver.press('F2');
  await waitFor(driver, '.settings-panel');
  await look('device-centre-update', [[1280, 800], [1024, 640], [1920, 1080]]);
  // Closed by its button: an Escape pressed as the window leaves full screen
  // was lost now and then in the real window (cause not found yet).
  await driver.clickButton('Esc · Fechar', '.settings-panel');
  await waitGone(driver, '.settings-backdrop');
  await driver.click('.update-dismiss');
  await waitGone(driver, '.update-available');

  // The cash view: open the session through its form.
  await driver.press('F4');
  if (await exists(driver, '.cash-screen form')) {
    await look('cash-opening');
    await driver.select('.cash-screen select[name="warehouseId"]', 'warehouse-1');
    await driver.fill('.cash-screen input[name="amount"]', '100.00');
    await driver.click('.cash-screen button[type="submit"]');
    await waitFor(driver, '.cash-actions');
    await look('cash-open');
  } else {
    missing.push('cash view (the session is opened at the ERP instead)');
    const { openCashSession } = await import('../fake-erp/seed.mjs');
    erp.state.cashSessions.push(openCashSession('style-session'));
    await driver.press('F6');
  }
  await driver.press('F3');
  await waitText(driver, 'Caixa aberto', '.pos-nav');

  for (const pass of ['first', 'second']) {
    await walkWorkspace(driver, erp, look, missing, pass === 'first');
    // The other input mode, switched where the cashier switches it: the
    // buttons change height at once, without a restart.
    const before = await probe(driver);
    await driver.press('F2');
    await waitFor(driver, '.settings-panel');
    // The printer list ends its load with a notice that pushes the buttons
    // below it down: a click aimed before it lands beside "Salvar".
    await waitFor(driver, '.settings-panel .hardware-notice');
    await driver.click('.settings-panel input[role="switch"]');
    await driver.click('.settings-panel .save-settings');
    await waitGone(driver, '.settings-backdrop');
    const after = await probe(driver);
    const navHeight = (/** @type {LayoutReport} */ report) => report.buttons.find((button) => button.role === 'pos-nav')?.height ?? 0;
    if (after.mode === before.mode) faults.push(`[${driver.engine}] saving the touch switch left the shell in ${after.mode} mode`);
    if (after.mode === 'touch' ? navHeight(after) < 44 : navHeight(after) >= 44) {
      faults.push(`[${driver.engine}] in ${after.mode} mode the view buttons are ${navHeight(after)} px high`);
    }
  }

  // The Payer checkout configured: the strip offers its consultation, whose
  // dialog has the payment dialog's overlay.
  await driver.press('F2');
  await waitFor(driver, '.settings-panel');
  await waitFor(driver, '.settings-panel .hardware-notice');
  await driver.select('.settings-panel select:has(option[value="PAYER"])', 'PAYER');
  await driver.click('.settings-panel .save-settings');
  await waitGone(driver, '.settings-backdrop');
  if (await exists(driver, '.pos-diagnostics button')) {
    await driver.clickButton('Consultar pendência Payer', '.pos-diagnostics');
    await waitFor(driver, '.payer-recovery-dialog');
    await look('payer-recovery');
    await driver.clickButton('Fechar e continuar', '.payer-recovery-dialog');
    await waitGone(driver, '.payer-recovery-dialog');
  } else {
    missing.push('Payer consultation dialog');
  }

  // Offline: the pills turn amber, the workspace keeps its look.
  erp.fail('unreachable');
  await driver.press('F9');
  await waitText(driver, 'Modo offline', '.terminal-header', WAIT.screen);
  await driver.press('F3');
  await look('sale-offline');

  // An operation the ERP has not taken yet (a supply made offline), then the
  // ERP no longer knows the terminal when it starts again: recovery.
  await driver.press('F4');
  if (await exists(driver, '.cash-actions')) {
    await driver.clickButton('Suprimento', '.cash-actions');
    await waitFor(driver, '.prompt-dialog input');
    await driver.fill('.prompt-dialog input', '10.00');
    await driver.click('.prompt-dialog button[type="submit"]');
    await waitText(driver, 'Justificativa', '.prompt-dialog');
    await driver.fill('.prompt-dialog input', 'Troco');
    await driver.click('.prompt-dialog button[type="submit"]');
    await waitGone(driver, '.prompt-dialog');
    erp.fail('terminalNotFound', { message: 'Terminal não encontrado' });
    await driver.reload();
    await waitFor(driver, '.recovery-shell', WAIT.screen);
    await look('recovery');
  } else {
    missing.push('recovery (reached through an offline cash supply)');
  }
  erp.fail(null);
  return faults;
}

/**
 * The workspace's states in the current input mode.
 * @param {StyleDriver} driver
 * @param {import('../fake-erp/fakeErp.mjs').FakeErp} erp
 * @param {Look} look
 * @param {string[]} missing
 * @param {boolean} first
 */
async function walkWorkspace(driver, erp, look, missing, first) {
  const note = (/** @type {string} */ name) => {
    if (first) missing.push(name);
  };
  // A sale with a line, the result list over it.
  await driver.press('F3');
  await waitFor(driver, '.sale-layout');
  await driver.fill('#pos-search', 'CAF500');
  await driver.press('Enter');
  await waitFor(driver, '.cart-table tbody tr');
  await driver.fill('#pos-search', 'o');
  await driver.press('Enter');
  await waitFor(driver, '.product-results');
  await look('sale');

  // The typed price of a product that asks for one: the prompt.
  await driver.evaluate(() => {
    const row = Array.from(document.querySelectorAll('.product-results li')).find((item) => item.textContent?.includes('PQ001'));
    row?.querySelector('button')?.click();
  });
  await waitFor(driver, '.prompt-dialog');
  await look('prompt');
  await driver.fill('.prompt-dialog input', '2,50');
  await driver.click('.prompt-dialog button[type="submit"]');
  await waitGone(driver, '.prompt-dialog');

  // The quick customer form.
  await driver.click('.customer-select-row button');
  await waitFor(driver, '.customer-dialog');
  await look('customer');
  await driver.clickButton('Cancelar', '.customer-dialog');
  await waitGone(driver, '.customer-dialog');

  // The manual discount, a dialog element of the web view.
  await driver.clickButton('Desconto', '.sale-actions');
  await waitFor(driver, 'dialog.discount-dialog[open]');
  await look('discount');
  await driver.clickButton('Cancelar', 'dialog.discount-dialog');
  await waitGone(driver, 'dialog[open]');

  // Payment, then the cover while the ERP finalizes.
  await driver.press('F10');
  if (await exists(driver, '.payment-dialog')) {
    await look('payment');
    // The calculator asked for from the payment dialog lies above it.
    await driver.clickButton('Calculadora', '.payment-dialog');
    await waitFor(driver, 'dialog.calculator-dialog[open]');
    await look('payment-calculator', [[1280, 800], [1024, 640]]);
    await driver.press('Escape');
    await waitGone(driver, 'dialog[open]');
    const saleId = await driver.evaluate(() => document.querySelector('.sale-summary .eyebrow')?.textContent ?? '');
    const sale = erp.state.sales.find((candidate) => `Venda ${candidate.number}` === saleId);
    if (sale) {
      // The ERP holds its answer until the cover has been looked at.
      /** @type {() => void} */
      let answer = () => {};
      const looked = new Promise((resolve) => {
        answer = () => resolve(undefined);
      });
      erp.script('POST', `/pos/sales/${sale.id}/finalize`, { heldUntil: looked, passThrough: true });
      await driver.click('.payment-dialog .payment-confirm');
      try {
        await waitFor(driver, '.pos-finalizing');
        await look('finalizing', [[1280, 800], [1024, 640]]);
      } finally {
        answer();
      }
      await waitGone(driver, '.pos-finalizing');
    }
  } else {
    note('payment dialog and finalizing cover');
  }

  // History: every status chip, the detail dialog, the return dialog.
  await driver.press('F6');
  await waitFor(driver, '.history-screen').catch(() => undefined);
  if (await exists(driver, '.history-row')) {
    await look('history');
    await driver.click('.history-row .history-detail-button');
    await waitFor(driver, 'dialog.sale-detail-dialog[open]');
    await look('sale-detail');
    await driver.press('Escape');
    await waitGone(driver, 'dialog[open]');
    await driver.evaluate(() => {
      const row = Array.from(document.querySelectorAll('.history-row')).find((item) => item.textContent?.includes('Finalizada'));
      Array.from(row?.querySelectorAll('button') ?? []).find((button) => button.textContent?.includes('Trocar/devolver'))?.click();
    });
    await waitFor(driver, '.return-dialog');
    await look('return');
    await driver.clickButton('Cancelar', '.return-dialog');
    await waitGone(driver, '.return-dialog');
  } else {
    note('history view');
  }

  // The calculator, over the workspace.
  await driver.clickButton('Calculadora', '.pos-nav');
  await waitFor(driver, 'dialog[open]');
  await look('calculator');
  await driver.press('Escape');
  await waitGone(driver, 'dialog[open]');

  // The device centre; the first time also with the installed printers
  // shown (the edit is dropped on closing).
  await driver.press('F2');
  await waitFor(driver, '.settings-panel');
  await look('device-centre');
  if (first) {
    await driver.select('.settings-panel select:has(option[value="SYSTEM"])', 'SYSTEM');
    await waitFor(driver, '.printer-diagnostics');
    await driver.evaluate(() => document.querySelector('.printer-diagnostics')?.scrollIntoView({ block: 'center' }));
    await look('device-centre-printers', [[1280, 800], [1024, 640]]);
  }
  await driver.press('Escape');
  await waitGone(driver, '.settings-backdrop');
  await driver.press('F3');
}
/**
 * Signs in as the fake ERP's operator through the sign-in form.
 * @param {StyleDriver} driver
 * @param {string} apiBaseUrl
 */
export async function signIn(driver, apiBaseUrl) {
  const { OPERATOR } = await import('../fake-erp/seed.mjs');
  await driver.fill('.access-panel input[name="email"]', OPERATOR.email);
  await driver.fill('.access-panel input[name="password"]', OPERATOR.password);
  await driver.fill('.access-panel input[name="apiBaseUrl"]', apiBaseUrl);
  await driver.click('.access-panel button[type="submit"]');
}

/**
 * Binds the terminal to the fake ERP's first company, unit and terminal.
 * @param {StyleDriver} driver
 */
async function activateFirstTerminal(driver) {
  const { BUSINESS_UNIT_ID, COMPANY_ID, TERMINAL_ID } = await import('../fake-erp/seed.mjs');
  await driver.select('.setup-steps label:nth-child(1) select', COMPANY_ID);
  await driver.select('.setup-steps label:nth-child(2) select', BUSINESS_UNIT_ID);
  await driver.select('.setup-steps label:nth-child(3) select', TERMINAL_ID);
  await driver.click('.activate-button');
}

/**
 * The fatal error screen, as a cashier meets it when the drawing itself
 * fails. The ERP's answers are checked before anything is drawn from them, so
 * the failure is made in the page: from here on every amount the page formats
 * throws, and the history (F6) is the next screen to draw amounts. Gives the
 * faults found, or null when the page drew it without failing.
 * @param {StyleDriver} driver
 * @param {import('../fake-erp/fakeErp.mjs').FakeErp} erp
 * @returns {Promise<string[] | null>}
 */
export async function walkToFatalError(driver, erp) {
  await waitFor(driver, '.access-shell', WAIT.screen);
  await signIn(driver, erp.baseUrl);
  await waitFor(driver, '.setup-shell', WAIT.screen);
  await activateFirstTerminal(driver);
  await waitFor(driver, '.terminal-shell .pos-workspace', WAIT.screen);
  await driver.evaluate(() => {
    Object.defineProperty(Intl.NumberFormat.prototype, 'format', {
      configurable: true,
      get() {
        throw new Error('Falha ao desenhar um valor');
      },
    });
  });
  await driver.press('F6');
  try {
    await waitFor(driver, '.fatal-error-screen', WAIT.screen);
  } catch {
    return null;
  }
  return survey(driver, 'fatal-error');
}
