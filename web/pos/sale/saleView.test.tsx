// @vitest-environment happy-dom
// @vitest-environment-options {"url": "http://localhost:5173/"}
// The sale view as the cashier types and chooses in it, against the fake ERP:
// a key typed in the search field draws the search row alone, and after an
// add from the result list the search field has the focus again.

import { act, cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CentralApiClient } from '../../api/centralApiClient';
import { startFakeErp, type FakeErp } from '../../test/fake-erp/fakeErp.mjs';
import { OPERATOR, openCashSession } from '../../test/fake-erp/seed.mjs';
import { renderWorkspace, type RenderedWorkspace } from '../workspace/testing/workspaceHarness';

// Each part of the view counts its draws; what it draws is the real part's.
const draws = vi.hoisted(() => ({ cart: 0, summary: 0, results: 0, navigation: 0 }));

async function counted<P extends object>(part: keyof typeof draws, Part: (props: P) => ReactNode) {
  const { createElement } = await import('react');
  return (props: P) => {
    draws[part] += 1;
    return createElement(Part, props);
  };
}

vi.mock('./CartTable', async (original) => ({ CartTable: await counted('cart', (await original<typeof import('./CartTable')>()).CartTable) }));
vi.mock('./SaleSummary', async (original) => ({
  SaleSummary: await counted('summary', (await original<typeof import('./SaleSummary')>()).SaleSummary),
}));
vi.mock('./ProductResults', async (original) => ({
  ProductResults: await counted('results', (await original<typeof import('./ProductResults')>()).ProductResults),
}));
vi.mock('../workspace/NavigationBar', async (original) => ({
  NavigationBar: await counted('navigation', (await original<typeof import('../workspace/NavigationBar')>()).NavigationBar),
}));

const device = { deviceId: 'd'.repeat(32), installationId: 'i'.repeat(32), createdAt: '2026-01-01 00:00:00' };
const COFFEE_BARCODE = '7890000000017';

let erp: FakeErp;
let workspace: RenderedWorkspace | undefined;

async function show() {
  const api = new CentralApiClient(erp.baseUrl, device);
  await api.login(OPERATOR.email, OPERATOR.password);
  erp.state.cashSessions.push(openCashSession('cash-1'));
  workspace = renderWorkspace(api);
  await waitFor(() => expect(screen.getByText('Caixa aberto · Ana Operadora')).toBeTruthy());
}

const searchField = () => screen.getByPlaceholderText<HTMLInputElement>('F1 · Código, SKU ou nome do produto');
const cartRows = () => within(document.querySelector('.cart-table tbody') as HTMLElement).queryAllByRole('row');

beforeEach(async () => {
  erp = await startFakeErp();
});
afterEach(async () => {
  cleanup();
  workspace = undefined;
  await erp.close();
});

describe('what a key draws', () => {
  it('draws the search row alone while a code is typed, the cart and the summary once its line is in, and the bar alone for a notice', async () => {
    await show();
    await act(async () => {
      workspace!.scanner.scan(COFFEE_BARCODE);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    const before = { ...draws };

    await userEvent.type(searchField(), COFFEE_BARCODE);
    expect(searchField().value).toBe(COFFEE_BARCODE);
    expect(draws).toEqual(before);

    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(document.querySelector('.total-amount')?.textContent?.replace(/\s/g, ' ')).toBe('R$ 37,80'));
    expect(searchField().value).toBe('');
    expect(draws.cart).toBeGreaterThan(before.cart);
    expect(draws.summary).toBeGreaterThan(before.summary);
    // The add changed neither the view nor the cash session.
    expect(draws.navigation).toBe(before.navigation);

    // The notice the add gave goes, and only its bar is drawn again.
    const added = { ...draws };
    await userEvent.click(screen.getByRole('button', { name: 'Fechar aviso' }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(draws).toEqual(added);
  });

  it('draws the result list when a name search finds hits, not the cart', async () => {
    await show();
    const before = { ...draws };
    await userEvent.type(searchField(), 'café{Enter}');
    await screen.findByRole('button', { name: 'Adicionar' });
    expect(draws.results).toBeGreaterThan(before.results);
    expect(draws.cart).toBe(before.cart);
    expect(searchField().value).toBe('café');
  });
});

describe('the focus after an add from the result list', () => {
  const chosen: [string, () => Promise<void>][] = [
    ['"Adicionar" clicked', async () => userEvent.click(await screen.findByRole('button', { name: 'Adicionar' }))],
    [
      '"Adicionar" pressed with Enter',
      async () => {
        (await screen.findByRole('button', { name: 'Adicionar' })).focus();
        await userEvent.keyboard('{Enter}');
      },
    ],
    [
      'a variant chosen',
      async () => {
        Object.assign(erp.state.products[0], { variants: [{ id: 'variant-g', sku: 'CAF500G', name: 'Grande', unitId: 'unit-un', barcodes: [] }] });
        await userEvent.selectOptions(await screen.findByRole('combobox', { name: /^Variação de Café/ }), 'Grande');
      },
    ],
  ];

  it.each(chosen)('goes back to the search field once the line is in: %s', async (_name, choose) => {
    await show();
    await userEvent.type(searchField(), 'café{Enter}');
    await choose();
    await waitFor(() => expect(cartRows()).toHaveLength(1));
    expect(document.querySelector('.product-results')).toBeNull();
    await waitFor(() => expect(document.activeElement?.id).toBe('pos-search'));
    // The next name goes where the cashier types it.
    await userEvent.keyboard('pão');
    expect(searchField().value).toBe('pão');
  });
});
