// @vitest-environment happy-dom
// The pending Payer attempt as the cashier sees it, and its safe actions.

import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PayerAttempt } from '../../devices';
import { PayerRecoveryDialog } from './PayerRecoveryDialog';

afterEach(cleanup);

const attempt = { id: 'a', saleId: 'sale-9', amount: 20, status: 'APPROVED' } as PayerAttempt;

describe('PayerRecoveryDialog', () => {
  it('names the attempt and goes to its sale', async () => {
    const onOpenSale = vi.fn();
    render(<PayerRecoveryDialog attempt={attempt} busy={false} errorText="" message="Nada" onConsult={vi.fn()} onOpenSale={onOpenSale} onClose={vi.fn()} />);
    expect(screen.getByRole('dialog', { name: 'Pendência Payer' }).textContent).toMatch(/R\$\s20,00 · Venda sale-9Aprovado, aguardando conciliação/);
    expect(screen.getByRole('status').textContent).toBe('Nada');
    await userEvent.click(screen.getByRole('button', { name: 'Ver venda original' }));
    expect(onOpenSale).toHaveBeenCalledWith('sale-9');
  });

  it('without an attempt offers only the consultation and closing; busy holds every button', () => {
    render(<PayerRecoveryDialog attempt={null} busy errorText="Falhou" message="" onConsult={vi.fn()} onOpenSale={vi.fn()} onClose={vi.fn()} />);
    expect(screen.queryByRole('button', { name: 'Ver venda original' })).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('Falhou');
    expect(screen.getAllByRole('button').every((button) => button.hasAttribute('disabled'))).toBe(true);
  });
});
