// The sale the counter builds on its own while the ERP is out of reach: its
// creation, its lines priced from the snapshot, and its totals. Totals are
// whole cents: each line total is the exact product rounded half-up to the
// cent, sums add cents, and every amount is written as the ERP's shortest
// decimal text (3 x 1.10 is "3.3").

import { decimalText, readDecimal } from '../../api/decimal';
import type { CashSession, Customer, Product, ProductVariant, Sale, SaleItem, Seller } from '../../api/records';
import { addCents, centsOr, centsToDecimalText, productCents, type Cents } from '../money';

export const LOCAL_PRICE_INVALID_MESSAGE = 'Preço local inválido';
export const LOCAL_SALE_PREFIX = 'OFF-';

/** "OFF-" and the time in milliseconds in upper-case base 36. */
export function localSaleNumber(milliseconds: number): string {
  return LOCAL_SALE_PREFIX + Math.floor(milliseconds).toString(36).toUpperCase();
}

export function isLocalSaleNumber(number: unknown): boolean {
  return typeof number === 'string' && number.startsWith(LOCAL_SALE_PREFIX);
}

export function createLocalSale(now: Date, newId: () => string): Sale {
  return {
    id: newId(),
    number: localSaleNumber(now.getTime()),
    status: 'DRAFT',
    originalSubtotal: '0',
    promotionDiscount: '0',
    manualDiscount: '0',
    total: '0',
    changeAmount: '0',
    items: [],
    discounts: [],
    payments: [],
    sellers: [],
    createdAt: now.toISOString(),
  };
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

/**
 * The price of an offline line: the typed price, else the variant's suggested
 * price, else the product's offline price, else its suggested price, else 0.
 */
export function offlinePrice(product: Product, variant: ProductVariant | undefined, manualPrice: number | undefined): number {
  const candidates: unknown[] = [manualPrice, variant?.suggestedPrice, product.offlinePrice, product.suggestedPrice];
  const chosen = candidates.find(present);
  const price = chosen === undefined ? 0 : readDecimal(chosen);
  if (!Number.isFinite(price) || price < 0) throw new Error(LOCAL_PRICE_INVALID_MESSAGE);
  return price + 0; // + 0: never write "-0"
}

export interface LocalLineInput {
  product: Product;
  variant: ProductVariant | undefined;
  price: number;
  manualPrice: number | undefined;
  cashSession: CashSession | undefined;
}

export function createLocalLine(input: LocalLineInput, newId: () => string): SaleItem {
  const { product, variant, price, manualPrice } = input;
  const priceText = decimalText(price);
  const line: SaleItem = {
    id: newId(),
    productId: product.id,
    unitId: variant?.unitId ?? product.baseUnitId,
    warehouseId: input.cashSession?.cashRegister?.defaultWarehouseId ?? null,
    sku: variant?.sku ?? product.sku,
    name: variant?.name ?? product.name,
    quantity: '1',
    originalUnitPrice: priceText,
    unitPrice: priceText,
    originalTotal: priceText,
    finalTotal: priceText,
    discountTotal: '0',
  };
  if (variant !== undefined) line.variantId = variant.id;
  if (manualPrice !== undefined) line.manualUnitPrice = decimalText(manualPrice);
  return line;
}

function sameManualPrice(left: unknown, right: unknown): boolean {
  if (!present(left) || !present(right)) return !present(left) && !present(right);
  return readDecimal(left) === readDecimal(right);
}

/** Adds the line to the sale, or raises by one the quantity of a line of the same product, variant and typed price. */
export function addLocalLine(sale: Sale, line: SaleItem): Sale {
  const index = sale.items.findIndex(
    (item) =>
      item.productId === line.productId &&
      (item.variantId ?? undefined) === (line.variantId ?? undefined) &&
      sameManualPrice(item.manualUnitPrice, line.manualUnitPrice),
  );
  const items =
    index < 0
      ? [...sale.items, line]
      : sale.items.map((item, position) =>
          position === index ? { ...item, quantity: decimalText(readDecimal(item.quantity) + 1) } : item,
        );
  return recomputeSale({ ...sale, items });
}

/** Removes the line (quantity undefined) or sets its quantity, never below 1. */
export function changeLocalQuantity(sale: Sale, lineId: string, quantity: number | undefined): Sale {
  const items =
    quantity === undefined
      ? sale.items.filter((item) => item.id !== lineId)
      : sale.items.map((item) => (item.id === lineId ? { ...item, quantity: decimalText(Math.max(1, quantity)) } : item));
  return recomputeSale({ ...sale, items });
}

function lineCents(price: unknown, quantity: unknown): Cents {
  const readablePrice = Number.isFinite(readDecimal(price)) ? (price as string | number) : 0;
  const readableQuantity = Number.isFinite(readDecimal(quantity)) ? (quantity as string | number) : 0;
  return productCents(readablePrice, readableQuantity);
}

/**
 * Line totals from their prices and quantities; the original subtotal is the
 * sum of the original line totals; the total takes off the promotions the ERP
 * gave (a sale continued offline keeps them) and the manual discount, never
 * below zero.
 */
export function recomputeSale(sale: Sale): Sale {
  const originals: Cents[] = [];
  const items = sale.items.map((item) => {
    const original = lineCents(item.originalUnitPrice ?? item.unitPrice, item.quantity);
    originals.push(original);
    return {
      ...item,
      originalTotal: centsToDecimalText(original),
      finalTotal: centsToDecimalText(lineCents(item.unitPrice, item.quantity)),
    };
  });
  const originalSubtotal = addCents(...originals);
  const total = Math.max(0, originalSubtotal - centsOr(sale.promotionDiscount) - centsOr(sale.manualDiscount));
  return {
    ...sale,
    items,
    originalSubtotal: centsToDecimalText(originalSubtotal),
    total: centsToDecimalText(total),
  };
}

export function withLocalCustomer(sale: Sale, customers: readonly Customer[], customerId: string): Sale {
  const customer = customerId === '' ? undefined : customers.find((entry) => entry.id === customerId);
  const next: Sale = { ...sale };
  if (customer === undefined) delete next.customer;
  else next.customer = customer;
  return next;
}

export function withLocalSeller(sale: Sale, sellers: readonly Seller[], sellerId: string): Sale {
  const seller = sellerId === '' ? undefined : sellers.find((entry) => entry.id === sellerId);
  return { ...sale, sellers: seller === undefined ? [] : [{ seller }] };
}
