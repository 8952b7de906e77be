// @vitest-environment happy-dom
// What the cashier sees in the payment dialog while typing the rows.

import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Sale } from '../../api/records';
import type { PayerAttempt } from '../../devices';
import { PaymentDialog, type PaymentDialogProps } from './PaymentDialog';
import { newPaymentRow, type PaymentRow } from './paymentRow';

afterEach(cleanup);

const sale = { id: 'sale-1', number: '1001', total: '50.00', customer: null } as unknown as Sale;

function Dialog(props: Partial<PaymentDialogProps> & { initialRows: PaymentRow[] }) {
  const [rows, setRows] = useState(props.initialRows);
  const [issueFiscal, setIssueFiscal] = useState(props.issueFiscal ?? false);
  const ids = useRef(0);
  return (
    <PaymentDialog
      sale={sale}
      busy={false}
      errorText=""
      payerLocked={false}
      pendingPayerAttempt={null}
      online
      tefMode="SIMULATED"
      newId={() => `new-${(ids.current += 1)}`}
      onConfirm={() => undefined}
      onClose={() => undefined}
      onCalculator={() => undefined}
      {...props}
      rows={rows}
      onRowsChange={setRows}
      issueFiscal={issueFiscal}
      onIssueFiscalChange={setIssueFiscal}
    />
  );
}

const balance = () => document.querySelector('.payment-balance')?.textContent?.replace(/\s+/g, ' ').trim();

describe('PaymentDialog', () => {
  it('one cash row for the total shows no change and nothing missing; the single row cannot be removed', () => {
    render(<Dialog initialRows={[newPaymentRow('r1', 'CASH', '50.00')]} />);
    expect(balance()).toBe('Troco em dinheiro R$ 0,00');
    expect(screen.getByRole('button', { name: 'Remover pagamento' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Confirmar pagamento e imprimir' })).toBeTruthy();
  });

  it('works out the change and the cash still to receive, and marks cash handed short on its row', async () => {
    const user = userEvent.setup();
    render(<Dialog initialRows={[newPaymentRow('r1', 'CASH', '50.00')]} />);
    const tendered = screen.getByLabelText('Valor recebido em dinheiro');
    await user.type(tendered, '100');
    expect(balance()).toBe('Troco em dinheiro R$ 50,00');
    await user.clear(tendered);
    await user.type(tendered, '30');
    expect(balance()).toBe('Troco em dinheiro R$ 0,00Falta receber R$ 20,00');
    expect(screen.getByText('Recebido menor que o valor em dinheiro: o pagamento não pode ser confirmado.')).toBeTruthy();
    expect(tendered.getAttribute('aria-invalid')).toBe('true');
    // A new amount empties the tendered cash.
    await user.clear(screen.getByLabelText('Valor do pagamento'));
    await user.type(screen.getByLabelText('Valor do pagamento'), '20');
    expect((tendered as HTMLInputElement).value).toBe('');
  });

  it('adds a Pix row, shows the excess over the total and the informed sum', async () => {
    const user = userEvent.setup();
    render(<Dialog initialRows={[newPaymentRow('r1', 'CASH', '50.00')]} />);
    await user.click(screen.getByRole('button', { name: 'Adicionar pagamento' }));
    const amounts = screen.getAllByLabelText('Valor do pagamento');
    await user.clear(amounts[1]);
    await user.type(amounts[1], '5.5');
    expect(screen.getByText(/Distribuição acima do total: R\$\s5,50\. Ajuste os valores dos pagamentos\./)).toBeTruthy();
    expect(document.querySelector('.payment-dialog > .totals')?.textContent?.replace(/\s+/g, ' ')).toBe('Informado R$ 55,50');
    expect(screen.getAllByRole('button', { name: 'Adicionar pagamento' })).toHaveLength(1);
  });

  it('a manual card asks for its type and brand; the NFC-e option adds its notes', async () => {
    const user = userEvent.setup();
    render(<Dialog initialRows={[newPaymentRow('r1', 'CASH', '50.00')]} />);
    await user.selectOptions(screen.getByLabelText('Forma de pagamento'), 'CARD_MANUAL');
    expect(screen.getByLabelText<HTMLSelectElement>('Tipo de cartão manual').value).toBe('');
    const brands = within(screen.getByLabelText('Bandeira do cartão manual')).getAllByRole('option').map((option) => option.textContent);
    expect(brands).toEqual(['Selecione a bandeira', 'Visa', 'Mastercard', 'Elo', 'American Express', 'Hipercard', 'Diners Club', 'Sorocred', 'Aura', 'Cabal', 'Outras bandeiras']);
    expect(screen.queryByLabelText('Valor recebido em dinheiro')).toBeNull();
    await user.click(screen.getByLabelText('Emitir NFC-e'));
    expect(screen.getByText(/Na NFC-e será informado como não integrado/)).toBeTruthy();
  });

  it('locks an authorised card row and refuses the card terminal while another sale holds a Payer attempt', () => {
    const attempt = { saleId: 'other', amount: 10, status: 'PENDING' } as PayerAttempt;
    render(
      <Dialog
        pendingPayerAttempt={attempt}
        initialRows={[{ ...newPaymentRow('r1', 'CARD_TEF', '30.00'), reference: 'T1' }, newPaymentRow('r2', 'CASH', '20.00')]}
      />,
    );
    const [method] = screen.getAllByLabelText('Forma de pagamento');
    expect(method.hasAttribute('disabled')).toBe(true);
    expect(screen.getAllByLabelText('Valor do pagamento')[0].hasAttribute('disabled')).toBe(true);
    expect(screen.getAllByRole('button', { name: 'Remover pagamento' })[0].hasAttribute('disabled')).toBe(true);
    const tefOption = within(screen.getAllByLabelText('Forma de pagamento')[1]).getByRole('option', { name: 'Cartão via TEF — pendência Payer' });
    expect((tefOption as HTMLOptionElement).disabled).toBe(true);
    expect(screen.getByText(/Há uma pendência de outra venda no Payer/)).toBeTruthy();
  });

  it('names the methods the NFC-e refuses, once and in the singular', async () => {
    const user = userEvent.setup();
    render(<Dialog issueFiscal initialRows={[newPaymentRow('a', 'VOUCHER', '25'), newPaymentRow('b', 'VOUCHER', '25')]} />);
    expect(screen.getByRole('alert').textContent).toBe(
      'Vale ainda não é aceito na NFC-e: a venda será gravada e a nota falhará. Combine com o responsável antes de entregar a mercadoria.',
    );
    await user.click(screen.getByLabelText('Emitir NFC-e'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the Payer lock and its confirm label; busy disables the buttons', () => {
    const onConfirm = vi.fn();
    const { rerender } = render(<Dialog payerLocked initialRows={[newPaymentRow('a', 'CARD_TEF', '50')]} tefMode="PAYER" onConfirm={onConfirm} />);
    expect(screen.getByRole('button', { name: 'Consultar pagamento Payer e concluir' })).toBeTruthy();
    expect(screen.getByLabelText('Tipo de cartão Payer').hasAttribute('disabled')).toBe(true);
    rerender(<Dialog busy initialRows={[newPaymentRow('a', 'CASH', '50')]} />);
    expect(screen.getByRole('button', { name: 'Processando…' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Calculadora' }).hasAttribute('disabled')).toBe(true);
  });
});
