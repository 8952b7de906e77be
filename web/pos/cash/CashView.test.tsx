// @vitest-environment happy-dom
// The cash view as the cashier sees it: the open session's card or the opening form, and the last sessions.

import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CashSession } from '../../api/records';
import { CashView, type CashViewProps } from './CashView';

afterEach(cleanup);

const session: CashSession = {
  id: 'cash-1',
  status: 'OPEN',
  openingAmount: '100.00',
  openedAt: '2026-12-16T12:00:00.000Z',
  operator: { id: 'user-1', name: 'Ana Operadora' },
  cashRegister: { id: 'r', name: 'Caixa 1' },
};

function view(props: Partial<CashViewProps>) {
  const handlers = { onOpen: vi.fn(), onMovement: vi.fn(), onClose: vi.fn(), onChangeOperator: vi.fn() };
  render(
    <CashView
      cashSession={null}
      cashHistory={[]}
      sellerList={[{ id: 'user-1', name: 'Ana Operadora' }, { id: 'user-2', name: 'Beto' }]}
      posContext={{ salesChannels: [], warehouses: [{ id: 'w1', name: 'Depósito principal' }] }}
      busy={false}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

describe('CashView', () => {
  it('opens with the chosen warehouse and the typed fund', async () => {
    const handlers = view({});
    expect(screen.getByRole('heading', { name: 'Abrir caixa' })).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>('Fundo de troco').value).toBe('0.00');
    await userEvent.selectOptions(screen.getByLabelText('Depósito'), 'w1');
    fireEvent.submit(screen.getByRole('button', { name: 'Confirmar abertura' }).closest('form') as HTMLFormElement);
    expect(handlers.onOpen).toHaveBeenCalledWith({ warehouseId: 'w1', amount: '0.00' });
  });

  it('shows the open session with its actions, none held back while busy, and changes the operator', async () => {
    const handlers = view({ cashSession: session, busy: true });
    expect(screen.getByRole('heading', { name: 'Caixa 1' })).toBeTruthy();
    expect(screen.getByText(/R\$\s100,00 de abertura/)).toBeTruthy();
    for (const name of ['Suprimento', 'Sangria', 'Conferir e fechar']) {
      expect(screen.getByRole('button', { name }).hasAttribute('disabled')).toBe(false);
    }
    await userEvent.click(screen.getByRole('button', { name: 'Sangria' }));
    expect(handlers.onMovement).toHaveBeenCalledWith('withdrawal');
    await userEvent.selectOptions(screen.getByLabelText('Operador atual'), 'user-2');
    expect(handlers.onChangeOperator).toHaveBeenCalledWith('user-2');
  });

  it('lists at most 8 past sessions with their status and difference', () => {
    const history = Array.from({ length: 10 }, (_, index) => ({
      ...session,
      id: `s${index}`,
      status: 'CLOSED',
      differenceAmount: index === 0 ? '-4.5' : undefined,
    }));
    view({ cashHistory: history });
    const entries = screen.getAllByRole('listitem');
    expect(entries).toHaveLength(8);
    expect(entries[0].textContent?.replace(/\s/g, ' ')).toBe('16/12/2026 Fechado · diferença -R$ 4,50');
    expect(entries[1].textContent).toMatch(/diferença R\$\s0,00$/);
  });
});
