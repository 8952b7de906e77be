// The sale's lines: quantity buttons, prices and removal.

import { readDecimal } from '../../api/decimal';
import type { Sale } from '../../api/records';
import { formatMoney } from '../money';

const quantityFormat = new Intl.NumberFormat('pt-BR');

export function formatQuantity(value: unknown): string {
  const number = readDecimal(value);
  return quantityFormat.format(Number.isFinite(number) ? number : 0);
}

interface CartTableProps {
  sale: Sale | undefined;
  onQuantity: (lineId: string, quantity: number | undefined) => void;
}

export function CartTable({ sale, onQuantity }: CartTableProps) {
  const items = sale?.items ?? [];
  return (
    <div className="cart-table">
      <table>
        <thead>
          <tr>
            <th>Item</th>
            <th>Qtd.</th>
            <th>Unitário</th>
            <th>Total</th>
            <th aria-label="Ações" />
          </tr>
        </thead>
        <tbody>
          {items.map((item) => {
            const quantity = readDecimal(item.quantity);
            return (
              <tr key={item.id}>
                <td>
                  <b>{item.name}</b>
                  <small>
                    {item.sku}
                    {item.manualUnitPrice !== undefined && item.manualUnitPrice !== null ? ' · Preço informado' : ''}
                  </small>
                </td>
                <td className="qty">
                  <button
                    type="button"
                    aria-label={`Diminuir ${item.name}`}
                    disabled={!(quantity > 1)}
                    onClick={() => onQuantity(item.id, quantity - 1)}
                  >
                    −
                  </button>
                  <span>{formatQuantity(item.quantity)}</span>
                  <button type="button" aria-label={`Aumentar ${item.name}`} onClick={() => onQuantity(item.id, quantity + 1)}>
                    +
                  </button>
                </td>
                <td>{formatMoney(item.unitPrice)}</td>
                <td>
                  <b>{formatMoney(item.finalTotal)}</b>
                </td>
                <td>
                  <button type="button" className="remove" aria-label={`Remover ${item.name}`} onClick={() => onQuantity(item.id, undefined)}>
                    ×
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {items.length === 0 && (
        <div className="empty-cart">
          <b>Venda vazia</b>
          <p>Bipe um produto ou use a busca.</p>
        </div>
      )}
    </div>
  );
}
