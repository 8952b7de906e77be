// @vitest-environment happy-dom
// The cart's quantity buttons: the quantity they ask for is worked out in
// millionths, so a fractional line steps to the decimal the cashier expects.

import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { Sale } from '../../api/records';
import { testItem, testSale } from '../history/testing/testSales';
import { CartTable } from './CartTable';

afterEach(cleanup);

function showLine(quantity: Sale['items'][number]['quantity']) {
  const asked: (number | undefined)[] = [];
  const sale = testSale({ id: 'sale-1', status: 'DRAFT', items: [testItem({ id: 'line-1', name: 'Queijo', quantity })] });
  render(<CartTable sale={sale} onQuantity={(_lineId, next) => asked.push(next)} />);
  return asked;
}

describe('the quantity buttons', () => {
  it.each([
    ['2.3', '2,3', 1.3, 3.3],
    [2.3, '2,3', 1.3, 3.3],
    ['0.7', '0,7', undefined, 1.7],
    ['1.5', '1,5', 0.5, 2.5],
    ['2', '2', 1, 3],
  ])('a line of %j shows %s and steps to %j and %j', async (quantity, shown, down, up) => {
    const asked = showLine(quantity);
    expect(screen.getByText(shown)).toBeTruthy();
    const minus = screen.getByRole('button', { name: 'Diminuir Queijo' });
    expect(minus.hasAttribute('disabled')).toBe(down === undefined);
    if (down !== undefined) await userEvent.click(minus);
    await userEvent.click(screen.getByRole('button', { name: 'Aumentar Queijo' }));
    expect(asked).toEqual(down === undefined ? [up] : [down, up]);
  });

  it('keeps "−" disabled at exactly one unit, however it is written', () => {
    showLine('1.000000');
    expect(screen.getByRole('button', { name: 'Diminuir Queijo' }).hasAttribute('disabled')).toBe(true);
  });
});
