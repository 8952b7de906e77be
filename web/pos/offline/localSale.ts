// The sale the counter builds on its own while the ERP is out of reach: its
// creation, its lines priced from the snapshot, and its totals. Totals are
// whole cents: each line total is the exact product rounded half-up to the
// cent, sums add cents, and every amount is written as the ERP's shortest
// decimal text (3 x 1.10 is "3.3"). Prices and quantities are millionths.

import {
  addCents,
  centsOr,
  compareDecimals,
  isDecimal,
  MICROS_PER_UNIT,
  productCents,
  toMicros,
  type Cents,
  type Micros,
} from '../../api/decimal';
import { centsToDecimalText, decimalText, microsToText } from '../../api/decimalText';
import type { CashSession, Customer, Product, ProductVariant, Sale, SaleItem, Seller } from '../../api/records';

const LOCAL_PRICE_INVALID_MESSAGE = 'Preço local inválido';
const LOCAL_SALE_PREFIX = 'OFF-';

/** "OFF-" and the time in milliseconds in upper-case base 36. */
export function localSaleNumber(milliseconds: number): string {
  return LOCAL_SALE_PREFIX + Math.floor(milliseconds).toString(36).toUpperCase();
}

/** Whether a sale's number is one this counter gave it offline ("OFF-…"). */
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
 * The price of an offline line, in millionths: the typed price (reais), else
 * the variant's suggested price, else the product's offline price, else its
 * suggested price, else 0.
 */
export function offlinePrice(product: Product, variant: ProductVariant | undefined, manualPrice: number | undefined): Micros {
  const candidates: unknown[] = [manualPrice, variant?.suggestedPrice, product.offlinePrice, product.suggestedPrice];
  const chosen = candidates.find(present);
  const price = toMicros(chosen ?? 0);
  // Asked of the exact value: a price just below zero still rounds to 0 millionths.
  if (price === null || compareDecimals(chosen ?? 0, 0) === -1) throw new Error(LOCAL_PRICE_INVALID_MESSAGE);
  return price;
}

interface LocalLineInput {
  product: Product;
  variant: ProductVariant | undefined;
  /** The line's price in millionths (offlinePrice). */
  price: Micros;
  /** The typed price in reais, as the ERP would receive it. */
  manualPrice: number | undefined;
  cashSession: CashSession | undefined;
}

export function createLocalLine(input: LocalLineInput, newId: () => string): SaleItem {
  const { product, variant, price, manualPrice } = input;
  const priceText = microsToText(price);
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
  return compareDecimals(left, right) === 0;
}

function quantityMicros(quantity: unknown): Micros {
  const micros = toMicros(quantity);
  if (micros === null) throw new RangeError(`not a quantity: ${String(quantity)}`);
  return micros;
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
          position === index ? { ...item, quantity: microsToText(quantityMicros(item.quantity) + MICROS_PER_UNIT) } : item,
        );
  return recomputeSale({ ...sale, items });
}

/** Removes the line (quantity undefined) or sets its quantity (the JSON number of the cart's buttons), never below 1. */
export function changeLocalQuantity(sale: Sale, lineId: string, quantity: number | undefined): Sale {
  const items =
    quantity === undefined
      ? sale.items.filter((item) => item.id !== lineId)
      : sale.items.map((item) =>
          item.id === lineId ? { ...item, quantity: microsToText(Math.max(MICROS_PER_UNIT, quantityMicros(quantity))) } : item,
        );
  return recomputeSale({ ...sale, items });
}

function lineCents(price: unknown, quantity: unknown): Cents {
  return productCents(isDecimal(price) ? price : 0, isDecimal(quantity) ? quantity : 0);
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
