// @vitest-environment node
// The result list in a real engine (Debian's chromium through playwright-core),
// with the style sheet, in the sale column: a few rows look as a plain list
// does, 100 000 rows keep the 210 px box and draw only what is in view, every
// row is as tall as the others and none is measured, the last row is reached
// by scrolling and by keys (the page keys move the focus with the view),
// every row says its place in the whole list, the list has a name and says
// its count once per search, and a row still on its way holds its place.

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chromiumMissing, openBundledPage } from '../../test/browser/harness.mjs';

type Opened = Awaited<ReturnType<typeof openBundledPage>>;

interface DrawnRow {
  position: number;
  size: number;
  text: string;
  placeholder: boolean;
  top: number;
  bottom: number;
  height: number;
  borderTop: string;
}

/** Every row's height, as the style sheet fixes it. */
const ROW_HEIGHT = 57;

declare global {
  interface Window {
    /** Elements a resize observer was asked to watch since the page loaded. */
    observedForResize: number;
    /** The texts put into the count's live region, one for each node added. */
    countsSaid: string[];
  }
}

const UNREADABLE = 'O catálogo offline salvo neste terminal está ilegível';

/** The rows drawn, in their order on the screen, and the box around them. */
function drawn(page: Page) {
  return page.evaluate(() => {
    const box = document.querySelector('.product-results');
    const rows = Array.from(document.querySelectorAll<HTMLElement>('.product-results li')).map((row) => {
      const rect = row.getBoundingClientRect();
      return {
        position: Number(row.getAttribute('aria-posinset')),
        size: Number(row.getAttribute('aria-setsize')),
        text: row.innerText.replace(/\s+/g, ' ').trim(),
        placeholder: row.classList.contains('result-placeholder'),
        top: rect.top,
        bottom: rect.bottom,
        height: row.offsetHeight,
        borderTop: getComputedStyle(row).borderTopWidth,
      };
    });
    rows.sort((a, b) => a.top - b.top);
    const rect = box?.getBoundingClientRect();
    return {
      rows,
      box: rect === undefined ? undefined : { top: rect.top, bottom: rect.bottom, height: rect.height },
      scrollTop: box?.scrollTop ?? 0,
      scrollHeight: box?.scrollHeight ?? 0,
    };
  });
}

/** The rows wholly inside the box. */
function inView(view: Awaited<ReturnType<typeof drawn>>): DrawnRow[] {
  const { box } = view;
  return box === undefined ? [] : view.rows.filter((row) => row.top >= box.top - 1 && row.bottom <= box.bottom + 1);
}

/** Where the focus is: the row's place, and what in it holds the focus. */
function focused(page: Page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    const row = active?.closest('li[aria-posinset]');
    return {
      position: row === null || row === undefined ? null : Number(row.getAttribute('aria-posinset')),
      tag: active?.tagName.toLowerCase() ?? null,
      id: active?.id ?? '',
    };
  });
}

describe.skipIf(chromiumMissing())('the result list in chromium', () => {
  let opened: Opened;
  let page: Page;

  beforeAll(async () => {
    opened = await openBundledPage(new URL('./browser/resultListPage.tsx', import.meta.url), {
      body: '<div id="root"></div>',
      // Counts what the page asks resize observers to watch: the list's box alone, never a row.
      beforeLoad: async (page) => {
        await page.addInitScript(() => {
          window.observedForResize = 0;
          const observe = ResizeObserver.prototype.observe;
          ResizeObserver.prototype.observe = function (this: ResizeObserver, ...args: Parameters<ResizeObserver['observe']>) {
            window.observedForResize += 1;
            observe.apply(this, args);
          };
        });
      },
    });
    page = opened.page;
  }, 120_000);
  afterAll(async () => {
    await opened?.close();
  });
  beforeEach(async () => {
    await page.reload();
    await page.waitForFunction(() => window.resultListProbe !== undefined);
  });

  const show = (count: number) => page.evaluate((many) => window.resultListProbe.show(many), count);
  const until = <T>(read: () => Promise<T>) => expect.poll(read, { timeout: 30_000 });

  it('draws a few rows as a plain list: stacked, lines between them, the box as tall as the rows; a row on its way keeps its height', async () => {
    await page.evaluate(() => window.resultListProbe.hold());
    await show(3);
    await until(async () => (await drawn(page)).rows.filter((row) => row.placeholder).length).toBe(3);
    const waiting = await drawn(page);
    await page.evaluate(() => window.resultListProbe.release());
    await until(async () => (await drawn(page)).rows.filter((row) => !row.placeholder).length).toBe(3);

    const view = await drawn(page);
    expect(view.rows.map((row) => row.text)).toEqual([
      'Produto 000001 SKU000001 · R$ 1,90 Adicionar',
      'Produto 000002 SKU000002 · R$ 2,90 Adicionar',
      expect.stringMatching(/^Produto 000003 SKU000003 · R\$ 3,90 Escolher variação/),
    ]);
    expect(await page.locator('.product-results select option').allInnerTexts()).toEqual(['Escolher variação', 'Pequeno', 'Grande']);
    expect(view.rows.map((row) => row.borderTop)).toEqual(['0px', '1px', '1px']);
    for (let index = 1; index < view.rows.length; index += 1) expect(view.rows[index].top).toBeCloseTo(view.rows[index - 1].bottom, 0);
    // Two borders of the box around the rows, nothing more: no empty space below the last row.
    expect(view.box!.height).toBeCloseTo(view.rows[2].bottom - view.rows[0].top + 2, 0);
    expect(view.box!.height).toBeLessThan(210);
    // The placeholders took the rows' heights.
    expect(waiting.rows.map((row) => Math.round(row.bottom - row.top))).toEqual(view.rows.map((row) => Math.round(row.bottom - row.top)));
    expect(opened.errors).toEqual([]);
  });

  it('keeps 100 000 hits in the 210 px box, draws only the rows near the view, and reaches the last one by scrolling, in order', async () => {
    await show(100_000);
    await until(async () => inView(await drawn(page)).filter((row) => !row.placeholder).length).toBeGreaterThan(2);
    const top = await drawn(page);
    expect(top.box!.height).toBe(210);
    expect(top.rows.length).toBeLessThan(40);
    expect(top.rows.every((row) => row.size === 100_000)).toBe(true);
    expect(top.rows[0].text).toMatch(/^Produto 000001 /);

    // Halfway down, then to the end: the rows there, in the search's order.
    await page.evaluate(() => {
      const box = document.querySelector('.product-results')!;
      box.scrollTop = box.scrollHeight / 2;
    });
    await until(async () => inView(await drawn(page)).filter((row) => !row.placeholder).length).toBeGreaterThan(2);
    const middle = await drawn(page);
    const middleFirst = middle.rows[0].position;
    expect(middleFirst).toBeGreaterThan(40_000);
    expect(middle.rows.map((row) => row.position)).toEqual(middle.rows.map((_row, index) => middleFirst + index));

    await until(async () => {
      const view = await page.evaluate(() => {
        const box = document.querySelector('.product-results')!;
        box.scrollTop = box.scrollHeight;
        return undefined;
      }).then(() => drawn(page));
      const last = inView(view).at(-1);
      return last === undefined || last.placeholder ? '' : last.text;
    }).toMatch(/^Produto 100000 SKU100000 /);
    const end = await drawn(page);
    const positions = end.rows.map((row) => row.position);
    expect(positions.at(-1)).toBe(100_000);
    expect(positions).toEqual(positions.map((_position, index) => positions[0] + index));
    expect(end.rows.every((row, index) => row.placeholder || row.text.startsWith(`Produto ${String(positions[0] + index).padStart(6, '0')} `))).toBe(true);

    // The rows were read a page at a time, and only near where the list was shown.
    const { reads, widestRead } = await page.evaluate(() => window.resultListProbe);
    expect(widestRead).toBeLessThanOrEqual(50);
    expect(reads).toBeLessThan(40);
    expect(opened.errors).toEqual([]);
  });

  it('moves by Tab, Shift+Tab and the arrow keys past the drawn rows, brings the row into view, and leaves the list after the last', async () => {
    await show(100_000);
    await page.getByRole('button', { name: 'Adicionar' }).first().focus();
    const box = async () => (await drawn(page)).box!;
    const rowInView = async (position: number) => {
      const view = await drawn(page);
      return inView(view).some((row) => row.position === position && !row.placeholder);
    };

    // Tab by Tab to the 31st row, well past the rows drawn at first.
    for (let position = 2; position <= 31; position += 1) {
      await page.keyboard.press('Tab');
      await until(async () => (await focused(page)).position).toBe(position);
    }
    expect(await rowInView(31)).toBe(true);
    // Rows 3, 6, ... have a select: the focus is on it, and Tab goes on from it.
    expect((await focused(page)).tag).toBe('button');
    await page.keyboard.press('Shift+Tab');
    await until(() => focused(page)).toEqual({ position: 30, tag: 'select', id: '' });
    // An arrow moves on from a select too, choosing nothing on the way.
    await page.keyboard.press('ArrowDown');
    await until(async () => (await focused(page)).position).toBe(31);

    // From a button: End to the last row, Home back to the first, arrows one row at a time.
    await page.keyboard.press('End');
    await until(() => focused(page)).toEqual({ position: 100_000, tag: 'button', id: '' });
    await until(() => rowInView(100_000)).toBe(true);
    await page.keyboard.press('ArrowUp');
    await until(() => focused(page)).toEqual({ position: 99_999, tag: 'select', id: '' });
    await page.keyboard.press('Tab');
    await until(async () => (await focused(page)).position).toBe(100_000);
    await page.keyboard.press('Tab');
    await until(async () => (await focused(page)).id).toBe('after-results');
    await page.keyboard.press('Shift+Tab');
    await until(async () => (await focused(page)).position).toBe(100_000);
    await page.keyboard.press('Home');
    await until(() => focused(page)).toEqual({ position: 1, tag: 'button', id: '' });
    await until(() => rowInView(1)).toBe(true);
    await page.keyboard.press('ArrowDown');
    await until(async () => (await focused(page)).position).toBe(2);
    expect((await box()).height).toBe(210);

    // A row whose text is on its way takes the focus itself, then hands it to its control.
    await show(99_999);
    await until(async () => (await drawn(page)).rows.filter((row) => !row.placeholder).length).toBeGreaterThan(4);
    await page.getByRole('button', { name: 'Adicionar' }).first().focus();
    await page.evaluate(() => window.resultListProbe.hold());
    await page.keyboard.press('End');
    await until(() => focused(page)).toEqual({ position: 99_999, tag: 'li', id: '' });
    expect(await page.locator('li[aria-posinset="99999"]').getAttribute('aria-busy')).toBe('true');
    await page.evaluate(() => window.resultListProbe.release());
    await until(() => focused(page)).toEqual({ position: 99_999, tag: 'select', id: '' });
    expect(await page.evaluate(() => window.resultListProbe.chosen)).toEqual([]);
    expect(opened.errors).toEqual([]);
  });

  it('gives the chosen hit by its place, "Adicionar" or a variant, and starts a new list at its top', async () => {
    await show(100_000);
    await until(async () => (await drawn(page)).rows.filter((row) => !row.placeholder).length).toBeGreaterThan(4);
    await page.locator('li[aria-posinset="2"]').getByRole('button', { name: 'Adicionar' }).click();
    await page.getByLabel('Variação de Produto 000003').selectOption({ label: 'Grande' });
    expect(await page.evaluate(() => window.resultListProbe.chosen)).toEqual([
      [1, null],
      [2, 'variant-000003-g'],
    ]);
    // The select shows "Escolher variação" again: a second choice is a second add.
    expect(await page.getByLabel('Variação de Produto 000003').inputValue()).toBe('');

    await page.evaluate(() => {
      document.querySelector('.product-results')!.scrollTop = 1_000_000;
    });
    // The row holding the focus stays drawn above, out of view, with its control, however far the view goes.
    const holder = await focused(page);
    expect(holder.position).toBeLessThan(4);
    for (let step = 1; step <= 16; step += 1) {
      await page.evaluate((offset) => {
        document.querySelector('.product-results')!.scrollTop = offset;
      }, step * 300_000);
      await until(async () => (inView(await drawn(page)).find((row) => !row.placeholder)?.position ?? 0) > step * 5000).toBe(true);
    }
    expect((await drawn(page)).rows[0].position).toBe(holder.position);
    expect(await focused(page)).toEqual(holder);
    await show(5);
    await until(async () => (await drawn(page)).rows.map((row) => row.text.slice(0, 14))).toEqual([
      'Produto 000001',
      'Produto 000002',
      'Produto 000003',
      'Produto 000004',
      'Produto 000005',
    ]);
    expect((await drawn(page)).scrollTop).toBe(0);
    await show(0);
    await until(() => page.locator('.product-results').count()).toBe(0);
    expect(opened.errors).toEqual([]);
  });

  it('tells a list that cannot give its rows, keeps the places, and reads them again when scrolled', async () => {
    await page.evaluate((text) => window.resultListProbe.fail(text), UNREADABLE);
    await show(1000);
    await until(() => page.evaluate(() => window.resultListProbe.failures)).toContain(UNREADABLE);
    const failed = await drawn(page);
    expect(failed.rows.length).toBeGreaterThan(0);
    expect(failed.rows.every((row) => row.placeholder)).toBe(true);

    await page.evaluate(() => window.resultListProbe.release());
    await page.evaluate(() => {
      document.querySelector('.product-results')!.scrollTop = 57 * 100;
    });
    await until(async () => inView(await drawn(page)).filter((row) => !row.placeholder).length).toBeGreaterThan(2);
    expect(opened.errors).toEqual([]);
  });
  it('gives every row one height, whatever its name, its control, its text on its way or the touch mode, and measures none', async () => {
    /** Every drawn row's height, and the steps between their tops, with the box's height. */
    const heights = async () => {
      const view = await drawn(page);
      return {
        heights: [...new Set(view.rows.map((row) => row.height))],
        steps: [...new Set(view.rows.slice(1).map((row, index) => Math.round(row.top - view.rows[index].top)))],
      };
    };
    await show(100_000);
    await until(async () => (await drawn(page)).rows.filter((row) => !row.placeholder).length).toBeGreaterThan(8);
    // Plain rows, a select (row 3) and the long name (row 4) among them.
    expect(await heights()).toEqual({ heights: [ROW_HEIGHT], steps: [ROW_HEIGHT] });

    // The long name: one line cut short with an ellipsis, the whole of it in the row's text and as its tooltip.
    const longName = await page.evaluate(() => window.resultListProbe.longName);
    const name = await page.evaluate(() => {
      const bold = document.querySelector<HTMLElement>('li[aria-posinset="4"] b')!;
      const style = getComputedStyle(bold);
      return {
        text: bold.textContent,
        title: bold.title,
        cut: bold.scrollWidth > bold.clientWidth,
        ellipsis: style.textOverflow,
        oneLine: style.whiteSpace,
        height: bold.offsetHeight,
      };
    });
    const shortNameHeight = await page.evaluate(() => document.querySelector<HTMLElement>('li[aria-posinset="1"] b')!.offsetHeight);
    expect(name).toEqual({ text: longName, title: longName, cut: true, ellipsis: 'ellipsis', oneLine: 'nowrap', height: shortNameHeight });
    expect(await page.getByRole('listitem').filter({ hasText: longName }).getAttribute('aria-posinset')).toBe('4');

    // Rows still on their way, far down the list.
    await page.evaluate(() => window.resultListProbe.hold());
    await page.evaluate(() => {
      document.querySelector('.product-results')!.scrollTop = 57 * 60_000;
    });
    await until(async () => (await drawn(page)).rows.some((row) => row.placeholder && row.position > 60_000)).toBe(true);
    expect(await heights()).toEqual({ heights: [ROW_HEIGHT], steps: [ROW_HEIGHT] });
    await page.evaluate(() => window.resultListProbe.release());

    // Touch mode's 44 px controls fit inside the same height.
    await page.evaluate(() => window.resultListProbe.touch(true));
    await until(() => page.evaluate(() => document.querySelector<HTMLElement>('.product-results button')?.offsetHeight)).toBe(44);
    expect(await heights()).toEqual({ heights: [ROW_HEIGHT], steps: [ROW_HEIGHT] });
    const overflowing = await page.evaluate(() =>
      Array.from(document.querySelectorAll<HTMLElement>('.product-results li :is(button, select)')).filter((control) => {
        const row = control.closest('li')!.getBoundingClientRect();
        const rect = control.getBoundingClientRect();
        return rect.top < row.top || rect.bottom > row.bottom;
      }).length,
    );
    expect(overflowing).toBe(0);

    // The list's box, and nothing else, was watched for its size.
    expect(await page.evaluate(() => window.observedForResize)).toBe(1);
    expect(opened.errors).toEqual([]);
  });

  it('moves the focus a box of rows with PageDown and PageUp, the view with it, from a button or a select, choosing nothing', async () => {
    await show(100_000);
    await page.getByRole('button', { name: 'Adicionar' }).first().focus();
    // The 210 px box shows three whole rows.
    const rowInView = async (position: number) => inView(await drawn(page)).some((row) => row.position === position);
    for (const [key, position] of [
      ['PageDown', 4],
      ['PageDown', 7],
      ['PageDown', 10],
      ['PageUp', 7],
    ] as const) {
      await page.keyboard.press(key);
      await until(async () => (await focused(page)).position).toBe(position);
      await until(() => rowInView(position)).toBe(true);
    }
    // Row 6 holds a select: a page key moves on from it rather than choosing a variant.
    await page.keyboard.press('ArrowUp');
    await until(() => focused(page)).toEqual({ position: 6, tag: 'select', id: '' });
    await page.keyboard.press('PageDown');
    await until(async () => (await focused(page)).position).toBe(9);
    await page.keyboard.press('PageUp');
    await page.keyboard.press('PageUp');
    await page.keyboard.press('PageUp');
    await until(() => focused(page)).toEqual({ position: 1, tag: 'button', id: '' });
    expect((await drawn(page)).scrollTop).toBe(0);
    // At the end, PageDown stays on the last row.
    await page.keyboard.press('End');
    await until(async () => (await focused(page)).position).toBe(100_000);
    await page.keyboard.press('PageUp');
    await until(async () => (await focused(page)).position).toBe(99_997);
    await page.keyboard.press('PageDown');
    await page.keyboard.press('PageDown');
    await until(() => focused(page)).toEqual({ position: 100_000, tag: 'button', id: '' });
    await until(() => rowInView(100_000)).toBe(true);
    expect(await page.evaluate(() => window.resultListProbe.chosen)).toEqual([]);
    expect(opened.errors).toEqual([]);
  });

  it('is named, and says how many hits each search found once, in a polite live region that scrolling and keys leave alone', async () => {
    await page.evaluate(() => {
      // The region is on the page before the first search, so its first count is heard too.
      const region = document.querySelector('.result-count');
      window.countsSaid = region === null ? ['no region'] : [];
      new MutationObserver((changes) => {
        for (const change of changes) for (const node of change.addedNodes) window.countsSaid.push(node.textContent ?? '');
      }).observe(region ?? document.body, { childList: true, subtree: true, characterData: true });
    });
    const said = () => page.evaluate(() => window.countsSaid);
    expect(await page.locator('.result-count').getAttribute('aria-live')).toBe('polite');
    expect(await page.locator('.result-count').textContent()).toBe('');

    await show(100_001);
    await until(said).toEqual(['100.001 produtos encontrados']);
    const list = page.getByRole('list', { name: 'Resultados da busca' });
    expect(await list.getByRole('listitem').first().getAttribute('aria-setsize')).toBe('100001');
    // Scrolling and moving through the rows say nothing more.
    await page.getByRole('button', { name: 'Adicionar' }).first().focus();
    await page.keyboard.press('PageDown');
    await page.keyboard.press('End');
    await until(async () => (await focused(page)).position).toBe(100_001);
    await page.evaluate(() => {
      document.querySelector('.product-results')!.scrollTop = 57 * 5000;
    });
    await until(async () => inView(await drawn(page)).some((row) => !row.placeholder && row.position > 5000)).toBe(true);
    expect(await said()).toEqual(['100.001 produtos encontrados']);

    // A new search says its count again, even when it is the same; one hit is said in the singular.
    await show(100_001);
    await until(said).toEqual(['100.001 produtos encontrados', '100.001 produtos encontrados']);
    await show(1);
    await until(said).toEqual(['100.001 produtos encontrados', '100.001 produtos encontrados', '1 produto encontrado']);
    expect(await page.locator('.result-count').textContent()).toBe('1 produto encontrado');
    // A search without hits empties the list silently.
    await show(0);
    await until(() => page.locator('.product-results').count()).toBe(0);
    expect(await page.locator('.result-count').textContent()).toBe('');
    expect((await said()).length).toBe(3);
    // Said, not drawn.
    const box = await page.locator('.result-count').evaluate((region) => {
      const rect = region.getBoundingClientRect();
      return rect.width * rect.height;
    });
    expect(box).toBeLessThanOrEqual(1);
    expect(opened.errors).toEqual([]);
  });
});
