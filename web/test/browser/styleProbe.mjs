// What the style checks measure, the same way in every engine: one function
// run inside the page (serialised, so it must not close over anything) that
// reports geometry and computed styles, and one plain function that holds a
// report against the rules of the style sheet and lists what is wrong.
// Chromium (through playwright-core) and the real window (WebKitWebDriver)
// both call these, so the two engines are held to the same rules.

/**
 * @typedef {{ x: number, y: number, width: number, height: number }} Box
 * @typedef {{ text: string, classes: string, height: number, width: number, role: string }} ButtonReport
 * @typedef {{ classes: string, color: string, background: string, border: string }} ToneReport
 * @typedef {object} LayoutReport
 * @property {{ width: number, height: number }} viewport
 * @property {{ scrollWidth: number, scrollHeight: number, bodyOverflow: string, scrolledBy: number }} page
 * @property {string} screen the class of the screen's root element
 * @property {'touch' | 'keyboard' | null} mode
 * @property {{ header: Box, body: Box, footer: Box } | null} shell
 * @property {{ columns: string, shown: Record<string, boolean> } | null} header
 * @property {{ columns: string, cells: number[] } | null} cart
 * @property {{ columns: string, cells: number[] } | null} history
 * @property {ButtonReport[]} buttons every visible button of the page
 * @property {{ total: number, selects: number[], actions: number[], finalize: number } | null} summary
 * @property {{ state: string, dot: string }[]} pills
 * @property {ToneReport[]} chips
 * @property {ToneReport[]} notices
 * @property {ToneReport[]} messages the cash chip, the workspace's error and notice bars
 * @property {{ classes: string, opacity: number, cursor: string }[]} disabledActions disabled action-coloured buttons
 * @property {{ border: string, shadow: string } | null} focusedField the focused text field's ring
 * @property {Record<string, string>} layers z-index of each overlay shown
 * @property {Record<string, string>} onTop for each overlay shown, the class of the overlay found at its centre
 * @property {{ font: string, tokens: Record<string, string>, sheets: number, styleElements: number }} base
 */

/**
 * Runs inside the page. Reports what the style checks look at.
 * @returns {LayoutReport}
 */
export function probeLayout() {
  /** @param {Element} element */
  const box = (element) => {
    const rect = element.getBoundingClientRect();
    return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
  };
  /** @param {Element | null} element */
  const shown = (element) => {
    if (element == null) return false;
    const style = getComputedStyle(element);
    return style.display !== 'none' && style.visibility !== 'hidden' && element.getClientRects().length > 0;
  };
  /** @param {Element} element */
  const tone = (element) => {
    const style = getComputedStyle(element);
    return {
      classes: element.className.toString(),
      color: style.color,
      background: style.backgroundColor,
      border: style.borderTopColor,
    };
  };
  const all = (/** @type {string} */ css) => Array.from(document.querySelectorAll(css));

  const root = document.documentElement;
  const before = window.scrollY;
  window.scrollTo(0, 100000);
  const scrolledBy = window.scrollY;
  window.scrollTo(0, before);

  const screens = ['terminal-shell', 'access-shell', 'setup-shell', 'recovery-shell', 'fatal-error-screen', 'loading-screen'];
  const screen = screens.find((name) => document.querySelector(`.${name}`) != null) ?? '';

  const shellElement = document.querySelector('.terminal-shell');
  const mode = shellElement?.classList.contains('touch-mode')
    ? 'touch'
    : shellElement?.classList.contains('keyboard-mode')
      ? 'keyboard'
      : null;

  let shell = null;
  let header = null;
  const headerElement = document.querySelector('.terminal-header');
  const footerElement = document.querySelector('.terminal-footer');
  if (shellElement && headerElement && footerElement) {
    const middle = Array.from(shellElement.children).find(
      (child) => child !== headerElement && child !== footerElement && getComputedStyle(child).position !== 'fixed',
    );
    shell = {
      header: box(headerElement),
      body: middle ? box(middle) : { x: 0, y: 0, width: 0, height: 0 },
      footer: box(footerElement),
    };
    const pills = Array.from(headerElement.children).filter((child) => child.classList.contains('status-pill'));
    header = {
      columns: getComputedStyle(headerElement).gridTemplateColumns,
      shown: {
        brand: shown(headerElement.querySelector('.terminal-brand')),
        context: shown(headerElement.querySelector('.terminal-context')),
        pills: pills.length > 0 && pills.some((pill) => shown(pill)),
        fullscreen: shown(headerElement.querySelector('.header-button')),
        devices: shown(headerElement.querySelector('.device-center-button')),
        operator: shown(headerElement.querySelector('.operator-button')),
        logout: shown(headerElement.querySelector('.header-logout-button')),
      },
    };
  }

  /** @param {Element | null | undefined} row */
  const columnsOf = (row) =>
    row ? { columns: getComputedStyle(row).gridTemplateColumns, cells: Array.from(row.children).map((cell) => box(cell).width) } : null;
  const cartRow = all('.cart-table *').find((element) => getComputedStyle(element).display === 'grid' && element.children.length >= 5);
  const historyRow = document.querySelector('.history-list > .history-row, .history-list > article');

  const buttons = all('button')
    .filter((button) => shown(button))
    .map((button) => {
      const rect = box(button);
      const place = button.closest(
        '.sale-actions, .customer-select-row, .pos-error, .pos-notice, .checkout-summary, .pos-nav, .terminal-header, dialog',
      );
      return {
        text: (button.textContent ?? '').trim().slice(0, 40),
        classes: button.className.toString(),
        height: rect.height,
        width: rect.width,
        role: button.classList.contains('finalize') ? 'finalize' : place ? place.className.toString().split(' ')[0] || place.tagName.toLowerCase() : '',
      };
    });

  const summaryElement = document.querySelector('.sale-summary');
  let summary = null;
  if (summaryElement && shown(summaryElement)) {
    const amount = summaryElement.querySelector('.checkout-summary strong, .checkout-summary output, .checkout-summary .total-amount');
    const finalize = summaryElement.querySelector('.finalize');
    summary = {
      total: amount ? parseFloat(getComputedStyle(amount).fontSize) : 0,
      selects: Array.from(summaryElement.querySelectorAll('select')).map((select) => box(select).height),
      actions: Array.from(summaryElement.querySelectorAll('.sale-actions button:not(.finalize)')).map((button) => box(button).height),
      finalize: finalize ? box(finalize).height : 0,
    };
  }

  const pills = all('.status-pill').map((pill) => {
    const dot = Array.from(pill.children).find((child) => child.childNodes.length === 0);
    return {
      state: Array.from(pill.classList).filter((name) => name !== 'status-pill').join(' '),
      dot: dot ? getComputedStyle(dot).backgroundColor : '',
    };
  });

  /** @type {Record<string, string>} */
  const layers = {};
  /** @type {Record<string, string>} */
  const onTop = {};
  const overlays = ['settings-backdrop', 'payment-overlay', 'update-available', 'pos-finalizing'];
  for (const name of overlays) {
    const element = document.querySelector(`.${name}`);
    if (!shown(element) || element == null) continue;
    layers[name] = getComputedStyle(element).zIndex;
    const target = name === 'update-available' ? element : element.firstElementChild ?? element;
    const rect = box(target);
    const hit = document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    const owner = hit?.closest(overlays.map((other) => `.${other}`).join(', '));
    onTop[name] = owner ? overlays.find((other) => owner.classList.contains(other)) ?? '' : hit ? hit.tagName.toLowerCase() : '';
  }
  const openDialog = document.querySelector('dialog[open]');
  if (openDialog) {
    const rect = box(openDialog);
    const hit = document.elementFromPoint(rect.x + rect.width / 2, rect.y + 8);
    onTop.dialog = hit?.closest('dialog') === openDialog ? 'dialog' : hit?.className.toString() ?? '';
  }

  const disabledActions = all('.finalize:disabled, .primary:disabled, .activate-button:disabled, .save-settings:disabled')
    .filter(shown)
    .map((button) => ({
      classes: button.className.toString(),
      opacity: parseFloat(getComputedStyle(button).opacity),
      cursor: getComputedStyle(button).cursor,
    }));
  const active = document.activeElement;
  const focusedField =
    active instanceof HTMLInputElement && !['checkbox', 'radio'].includes(active.type) && shown(active)
      ? { border: getComputedStyle(active).borderTopColor, shadow: getComputedStyle(active).boxShadow }
      : null;

  const rootStyle = getComputedStyle(root);
  /** @type {Record<string, string>} */
  const tokens = {};
  for (const name of ['--navy', '--navy-2', '--green', '--green-dark', '--muted', '--line']) tokens[name] = rootStyle.getPropertyValue(name).trim();

  return {
    viewport: { width: window.innerWidth, height: window.innerHeight },
    page: {
      scrollWidth: root.scrollWidth,
      scrollHeight: root.scrollHeight,
      bodyOverflow: getComputedStyle(document.body).overflow,
      scrolledBy,
    },
    screen,
    mode,
    shell,
    header,
    cart: columnsOf(cartRow),
    history: columnsOf(historyRow),
    buttons,
    summary,
    pills,
    chips: all('.sale-status').filter(shown).map(tone),
    notices: all('.hardware-notice, .form-error, .form-notice').filter(shown).map(tone),
    messages: all('.cash-open, .cash-closed, .pos-error, .pos-notice').filter(shown).map(tone),
    disabledActions,
    focusedField,
    layers,
    onTop,
    base: {
      font: getComputedStyle(document.body).fontFamily,
      tokens,
      sheets: document.styleSheets.length,
      styleElements: document.querySelectorAll('style').length,
    },
  };
}

const rgb = (/** @type {string} */ hex) => {
  const value = hex.replace('#', '');
  const parts = [0, 2, 4].map((at) => parseInt(value.slice(at, at + 2), 16));
  if (value.length === 8) return `rgba(${parts.join(', ')}, ${Math.round((parseInt(value.slice(6), 16) / 255) * 1000) / 1000})`;
  return `rgb(${parts.join(', ')})`;
};

/** Colours by class, as the style sheet gives them (text, background). */
const TONES = Object.freeze({
  chip: {
    'status-finalized': ['#157248', '#e1f5e9'],
    'status-suspended': ['#885f0a', '#fff1d4'],
    'status-pre_sale': ['#885f0a', '#fff1d4'],
    'status-cancelled': ['#963d35', '#fde9e7'],
    other: ['#536474', '#eff2f5'],
  },
  notice: {
    info: ['#315b78', '#f1f7fb'],
    error: ['#b83939', '#fff0f0'],
    success: ['#0b7954', '#edf9f4'],
    'form-error': ['#b83939', '#fff0f0'],
    'form-notice': ['#0b7954', '#edf9f4'],
  },
  message: {
    'cash-open': ['#176943', '#dcf5e7'],
    'cash-closed': ['#a33b30', '#ffe4df'],
    'pos-error': ['#9f3026', '#ffe4df'],
    'pos-notice': ['#176943', '#e2f4eb'],
  },
  dot: { online: '#4be0a8', offline: '#ffb85c', checking: '#9aa6b2' },
});

/** The width breakpoints of the style sheet, and its one height breakpoint. */
const WIDTH_BREAKPOINTS = Object.freeze([1180, 1050, 900, 760, 700, 640]);
const HEIGHT_BREAKPOINT = 740;

/** The sizes every check runs at, beside one pixel either side of each breakpoint. */
const BASE_SIZES = Object.freeze([
  [1024, 640],
  [1024, 768],
  [1280, 800],
  [1920, 1080],
]);

/**
 * The window sizes to check: the base sizes, then one pixel either side of
 * every width breakpoint (at 800 px high) and of the height breakpoint (at
 * 1280 px wide). `minimum` drops what the engine's window cannot take.
 * @param {{ width: number, height: number }} minimum
 * @returns {[number, number][]}
 */
export function sizesToCheck(minimum) {
  /** @type {[number, number][]} */
  const sizes = BASE_SIZES.map(([width, height]) => [width, height]);
  for (const width of WIDTH_BREAKPOINTS) sizes.push([width, 800], [width + 1, 800]);
  sizes.push([1280, HEIGHT_BREAKPOINT], [1280, HEIGHT_BREAKPOINT + 1]);
  return sizes.filter(([width, height]) => width >= minimum.width && height >= minimum.height);
}

const near = (/** @type {number} */ value, /** @type {number} */ wanted) => Math.abs(value - wanted) <= 0.6;

/**
 * Holds one report against the style sheet's rules; gives what is wrong,
 * each line naming the size, so one run lists every fault at once.
 * @param {LayoutReport} report
 * @returns {string[]}
 */
export function checkLayout(report) {
  /** @type {string[]} */
  const faults = [];
  const { width, height } = report.viewport;
  const at = `${width}x${height}${report.mode ? ` ${report.mode}` : ''} ${report.screen}`;
  const fault = (/** @type {string} */ text) => faults.push(`${at}: ${text}`);

  if (report.page.bodyOverflow !== 'hidden') fault(`the body's overflow is ${report.page.bodyOverflow}, not hidden`);
  if (report.page.scrolledBy !== 0) fault(`the page scrolls by ${report.page.scrolledBy} px`);
  if (width >= 1024 && height >= 640) {
    if (report.page.scrollWidth > width) fault(`the page is ${report.page.scrollWidth} px wide in a ${width} px window`);
    if (report.page.scrollHeight > height) fault(`the page is ${report.page.scrollHeight} px high in a ${height} px window`);
  }
  if (!report.base.font.startsWith('Inter')) fault(`the font family is ${report.base.font}`);
  if (report.base.sheets !== 1 || report.base.styleElements !== 0) {
    fault(`the page has ${report.base.sheets} style sheets and ${report.base.styleElements} style elements, not the one sheet`);
  }
  if (report.base.tokens['--green'] !== '#19b47d' || report.base.tokens['--navy'] !== '#07111e') {
    fault(`design tokens ${JSON.stringify(report.base.tokens)}`);
  }

  if (report.shell) {
    const { header, body, footer } = report.shell;
    if (!near(header.y, 0) || !near(header.height, 72)) fault(`the header is ${header.height} px at ${header.y}, not 72 px at the top`);
    if (!near(footer.height, 30) || !near(footer.y + footer.height, height)) {
      fault(`the footer is ${footer.height} px ending at ${footer.y + footer.height}, not 30 px at the bottom`);
    }
    if (!near(body.height, height - 102)) fault(`the workspace row is ${body.height} px, not ${height - 102}`);
  }

  if (report.header) {
    const wide = width > 1180;
    const { shown } = report.header;
    /** @type {[string, boolean][]} */
    const expected = [
      ['brand', true],
      ['context', true],
      ['devices', true],
      ['logout', true],
      ['pills', wide],
      ['fullscreen', wide],
      ['operator', wide],
    ];
    for (const [item, visible] of expected) {
      if (shown[item] !== visible) fault(`header item ${item} is ${shown[item] ? 'shown' : 'hidden'}`);
    }
    const columns = report.header.columns.split(' ');
    const first = parseFloat(columns[0] ?? '0');
    if (!near(first, wide ? 140 : 125)) fault(`the header's brand column is ${columns[0]}`);
    if (parseFloat(columns[1] ?? '0') < (wide ? 140 : 0)) fault(`the header's context column is ${columns[1]}`);
  }

  if (report.cart) {
    const narrow = width <= 1050;
    const fixed = narrow ? [106, 78, 84, 30] : [112, 85, 90, 32];
    const cells = report.cart.cells;
    if (cells.length !== 5) fault(`the cart row has ${cells.length} cells`);
    else {
      fixed.forEach((wanted, index) => {
        if (!near(cells[index + 1] ?? 0, wanted)) fault(`cart column ${index + 2} is ${cells[index + 1]} px, not ${wanted}`);
      });
      if ((cells[0] ?? 0) < (narrow ? 100 : 120) - 0.6) fault(`the cart's item column is ${cells[0]} px`);
    }
  }

  if (report.history) {
    const narrow = width <= 1180;
    const minimums = narrow ? [160, 120, 330] : [180, 140, 350];
    const cells = report.history.cells;
    if (cells.length !== 3) fault(`the history row has ${cells.length} cells`);
    minimums.forEach((minimum, index) => {
      if ((cells[index] ?? 0) < minimum - 0.6) fault(`history column ${index + 1} is ${cells[index]} px, under ${minimum}`);
    });
  }

  if (report.summary) {
    const short = height <= HEIGHT_BREAKPOINT;
    if (!near(report.summary.total, 24.8)) fault(`the summary's total is ${report.summary.total} px, not 1.55 rem`);
    for (const select of report.summary.selects) if (!near(select, 36)) fault(`a summary select is ${select} px, not 36`);
    const action = short && report.mode === 'touch' ? 34 : 36;
    for (const button of report.summary.actions) if (button < action - 0.6 || button > 44) fault(`a summary action is ${button} px`);
    if (report.summary.finalize < (short ? 40 : 44) - 0.6) fault(`the finalize button is ${report.summary.finalize} px`);
  }

  if (report.mode === 'touch') {
    const short = height <= HEIGHT_BREAKPOINT;
    for (const button of report.buttons) {
      let minimum = 44;
      if (button.role === 'sale-actions') minimum = short ? 34 : 36;
      else if (short && button.role === 'finalize') minimum = 40;
      else if (short && button.role === 'customer-select-row') minimum = 32;
      else if (short && (button.role === 'pos-error' || button.role === 'pos-notice')) minimum = 28;
      if (button.height < minimum - 0.6) fault(`touch button "${button.text}" (${button.classes || button.role}) is ${button.height} px, under ${minimum}`);
    }
  }

  for (const pill of report.pills) {
    const state = /** @type {'online' | 'offline' | 'checking'} */ (
      ['online', 'offline'].find((name) => pill.state.split(' ').includes(name)) ?? 'checking'
    );
    if (pill.dot !== rgb(TONES.dot[state])) fault(`the ${pill.state} pill's dot is ${pill.dot}`);
  }
  for (const chip of report.chips) {
    const status = chip.classes.split(' ').find((name) => name.startsWith('status-')) ?? '';
    const [text, background] = TONES.chip[/** @type {keyof typeof TONES.chip} */ (status in TONES.chip ? status : 'other')];
    if (chip.color !== rgb(text) || chip.background !== rgb(background)) fault(`chip ${chip.classes} is ${chip.color} on ${chip.background}`);
  }
  for (const notice of report.notices) {
    const names = notice.classes.split(' ');
    const kind = /** @type {keyof typeof TONES.notice} */ (
      names.includes('form-error') ? 'form-error' : names.includes('form-notice') ? 'form-notice' : names.find((name) => name in TONES.notice) ?? 'success'
    );
    const [text, background] = TONES.notice[kind];
    if (notice.color !== rgb(text) || notice.background !== rgb(background)) fault(`notice ${notice.classes} is ${notice.color} on ${notice.background}`);
  }
  for (const message of report.messages) {
    const kind = /** @type {keyof typeof TONES.message | undefined} */ (message.classes.split(' ').find((name) => name in TONES.message));
    if (!kind) continue;
    const [text, background] = TONES.message[kind];
    if (message.color !== rgb(text) || message.background !== rgb(background)) fault(`${kind} is ${message.color} on ${message.background}`);
  }

  for (const button of report.disabledActions) {
    if (button.opacity < 0.35 || button.opacity > 0.55 || button.cursor !== 'not-allowed') {
      fault(`disabled ${button.classes} has opacity ${button.opacity} and cursor ${button.cursor}`);
    }
  }
  if (report.focusedField) {
    const { border, shadow } = report.focusedField;
    if (border !== rgb('#19b47d') || !/rgba\(25, 180, 125, 0\.1[23]\d*\) 0px 0px 0px 3px/.test(shadow)) {
      fault(`the focused field's ring is ${border} / ${shadow}`);
    }
  }

  /** @type {Record<string, string>} */
  const wantedLayers = { 'settings-backdrop': '10', 'payment-overlay': '30', 'update-available': '40', 'pos-finalizing': '60' };
  for (const [name, z] of Object.entries(report.layers)) {
    if (z !== wantedLayers[name]) fault(`${name} is on layer ${z}, not ${wantedLayers[name]}`);
  }
  // Whatever lies in front at an overlay's centre: the cover hides everything
  // the page draws; the banner rises above the device centre.
  const front = report.onTop;
  if ('pos-finalizing' in front && front['pos-finalizing'] !== 'pos-finalizing') fault(`${front['pos-finalizing']} lies above the finalizing cover`);
  if ('pos-finalizing' in report.layers) {
    for (const name of ['payment-overlay', 'settings-backdrop', 'update-available']) {
      if (name in front && front[name] !== 'pos-finalizing') fault(`${name} is not under the finalizing cover`);
    }
  } else if ('update-available' in front && front['update-available'] !== 'update-available') {
    fault(`${front['update-available']} hides the update banner`);
  }
  if ('dialog' in front && front.dialog !== 'dialog') fault(`${front.dialog} lies above the open dialog element`);
  return faults;
}
