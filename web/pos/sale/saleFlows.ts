// Building the sale at the counter: search, add, quantities, customer and
// seller. Online every change is an ERP call whose answer (the whole sale)
// replaces the screen's copy; offline, and for a local sale whatever the
// connection, the same actions change the local sale.

import type { AddSaleItemRequest, CreateSaleRequest, Product, Sale } from '../../api/records';
import { sanitizeScannedCode } from '../../devices';
import { findByCode, searchOfflineCatalogue } from '../offline/offlineCatalogue';
import {
  addLocalLine,
  changeLocalQuantity,
  createLocalLine,
  createLocalSale,
  offlinePrice,
  withLocalCustomer,
  withLocalSeller,
} from '../offline/localSale';
import { failureText } from '../../api/failureText';
import { saleIsLocal, worksOffline, type WorkspaceFlowContext } from '../workspace/flowContext';
import { exactMatchIn } from './productMatch';
import { parseUnitPrice } from './parseUnitPrice';

export const OPEN_CASH_FIRST_MESSAGE = 'Abra o caixa antes de iniciar uma venda';

export function scanHeldBackMessage(code: string): string {
  return `Código ${code} não foi incluído: conclua a janela aberta e bipe novamente.`;
}

/** How an add ended. */
export type AddOutcome = 'added' | 'held' | 'stopped';

/** Whether an open dialog or a finalisation holds adds back. */
export function addsHeldBack(context: WorkspaceFlowContext): boolean {
  const dialogs = context.dialogs();
  return context.holders.finalizing || dialogs.paymentDialogOpen || dialogs.payerRecoveryOpen || dialogs.promptOpen;
}

export interface SearchOptions {
  /** A scan waits for an add under way instead of being dropped by it. */
  waitForAdd?: boolean;
}

/**
 * Searches by text or code; an exact code match is added at once, otherwise
 * the hits become the result list. Answers how the add ended, or undefined
 * when nothing was to be added.
 */
export async function searchProducts(
  context: WorkspaceFlowContext,
  text: string,
  options: SearchOptions = {},
): Promise<AddOutcome | undefined> {
  if (options.waitForAdd) await waitForRunningAdd(context);
  if (addsHeldBack(context) || context.holders.addingProduct !== undefined) return 'held';
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  const code = sanitizeScannedCode(trimmed);

  if (!context.online) {
    const exact = code === '' ? undefined : findByCode(context.catalogue(), code);
    if (exact !== undefined) return addProduct(context, exact.product, exact.variant?.id, options);
    context.setProductResults(searchOfflineCatalogue(context.catalogue(), trimmed, code).list);
    return undefined;
  }

  // The ERP searches names as typed; the cleaned code only decides the exact match.
  const answer = await context.runOperation(() => context.api.searchPosProducts(trimmed, context.businessUnitId));
  if (answer === undefined) return 'stopped';
  const products = Array.isArray(answer) ? answer : [];
  const exact = code === '' ? undefined : exactMatchIn(products, code);
  if (exact !== undefined) return addProduct(context, exact.product, exact.variant?.id, options);
  context.setProductResults(products);
  return undefined;
}

/** Waits until no add is under way. */
export async function waitForRunningAdd(context: Pick<WorkspaceFlowContext, 'holders'>): Promise<void> {
  while (context.holders.addingProduct !== undefined) {
    await context.holders.addingProduct.catch(() => undefined);
  }
}

/** Adds one unit of the product (or of its variant) to the sale, creating the sale online when needed. */
export async function addProduct(
  context: WorkspaceFlowContext,
  product: Product,
  variantId: string | undefined,
  options: SearchOptions = {},
): Promise<AddOutcome> {
  if (options.waitForAdd) await waitForRunningAdd(context);
  if (addsHeldBack(context) || context.holders.addingProduct !== undefined) return 'held';
  if (context.cashSession() === undefined) {
    context.setError(OPEN_CASH_FIRST_MESSAGE);
    return 'stopped';
  }
  context.setError('');
  const running = runAdd(context, product, variantId);
  context.holders.addingProduct = running;
  try {
    return await running;
  } finally {
    context.holders.addingProduct = undefined;
  }
}

async function runAdd(context: WorkspaceFlowContext, product: Product, variantId: string | undefined): Promise<AddOutcome> {
  let manualPrice: number | undefined;
  if (product.allowPosPriceOverride) {
    const typed = await context.askPrompt({
      title: `${product.sku} · ${product.name}`,
      label: 'Valor unitário (R$)',
      required: true,
    });
    if (typed === null) return 'stopped';
    try {
      manualPrice = parseUnitPrice(typed);
    } catch (error) {
      context.setError(failureText(error, 'Operação não concluída'));
      return 'stopped';
    }
  }
  const variant = variantId === undefined ? undefined : product.variants?.find((entry) => entry.id === variantId);
  const current = context.sale();

  if (worksOffline(context, current)) {
    let price: number;
    try {
      price = offlinePrice(product, variant, manualPrice);
    } catch (error) {
      context.setError(failureText(error, 'Operação não concluída'));
      return 'stopped';
    }
    const line = createLocalLine(
      { product, variant, price, manualPrice, cashSession: context.cashSession() },
      context.newId,
    );
    const sale = addLocalLine(current ?? createLocalSale(context.now(), context.newId), line);
    context.holders.localSaleIds.add(sale.id);
    context.setSale(sale);
    context.setProductResults([]);
    context.setSearchText('');
    context.notify(`${product.name} incluído no modo offline.`);
    return 'added';
  }

  let target = current;
  if (target === undefined || (target.status !== 'DRAFT' && target.status !== 'PRE_SALE')) {
    const request: CreateSaleRequest = {
      id: context.newId(),
      terminalId: context.terminalId,
      cashSessionId: context.cashSession()!.id,
      idempotencyKey: context.newId(),
    };
    const channel = context.posContext()?.salesChannels?.[0]?.id;
    if (channel !== undefined) request.salesChannelId = channel;
    const created = await context.runOperation(() => context.api.createSale(withKeyOrder(request)));
    if (created === undefined) return 'stopped';
    target = created;
  }
  const item: AddSaleItemRequest = { productId: product.id, unitId: variant?.unitId ?? product.baseUnitId, quantity: 1 };
  if (variantId !== undefined) item.variantId = variantId;
  if (manualPrice !== undefined) item.manualUnitPrice = manualPrice;
  const saleId = target.id;
  // A quantity change of this sale still on its way answers first; the add's answer is then the newest sale.
  while (context.holders.changingSaleId === saleId && context.holders.saleChange !== undefined) {
    await context.holders.saleChange.catch(() => undefined);
  }
  const answer = await changeSale(context, saleId, () => context.api.addSaleItem(saleId, itemKeyOrder(item)));
  if (answer === undefined || answer === null) return 'stopped';
  context.setSale(answer);
  context.setProductResults([]);
  context.setSearchText('');
  context.notify(`${product.name} incluído.`);
  return 'added';
}

// The bodies go out with their fields in the record's order.
function withKeyOrder(request: CreateSaleRequest): CreateSaleRequest {
  const { id, terminalId, cashSessionId, salesChannelId, idempotencyKey } = request;
  return salesChannelId === undefined
    ? { id, terminalId, cashSessionId, idempotencyKey }
    : { id, terminalId, cashSessionId, salesChannelId, idempotencyKey };
}

function itemKeyOrder(item: AddSaleItemRequest): AddSaleItemRequest {
  const ordered: AddSaleItemRequest = { productId: item.productId } as AddSaleItemRequest;
  if (item.variantId !== undefined) ordered.variantId = item.variantId;
  ordered.unitId = item.unitId;
  ordered.quantity = item.quantity;
  if (item.manualUnitPrice !== undefined) ordered.manualUnitPrice = item.manualUnitPrice;
  return ordered;
}

/**
 * Sets a line's quantity, or removes the line (quantity undefined). Does
 * nothing while another change of the same sale is on its way to the ERP, so
 * a double press cannot be lost or answered out of order.
 */
export async function changeItemQuantity(
  context: WorkspaceFlowContext,
  lineId: string,
  quantity: number | undefined,
): Promise<void> {
  const sale = context.sale();
  if (sale === undefined) return;
  if (worksOffline(context, sale)) {
    const changed = changeLocalQuantity(sale, lineId, quantity);
    context.holders.localSaleIds.add(changed.id);
    context.setSale(changed);
    return;
  }
  if (context.holders.changingSaleId === sale.id) return;
  const answer = await changeSale(context, sale.id, () =>
    quantity === undefined ? context.api.removeSaleItem(sale.id, lineId) : context.api.updateSaleItem(sale.id, lineId, quantity),
  );
  if (answer !== undefined && answer !== null) context.setSale(answer);
}

/** One change of the sale's lines at the ERP, marked in the holders while it is on its way. */
async function changeSale(
  context: WorkspaceFlowContext,
  saleId: string,
  call: () => Promise<Sale>,
): Promise<Sale | undefined> {
  const change = context.runOperation(call);
  context.holders.changingSaleId = saleId;
  context.holders.saleChange = change;
  try {
    return await change;
  } finally {
    if (context.holders.saleChange === change) {
      context.holders.changingSaleId = undefined;
      context.holders.saleChange = undefined;
    }
  }
}

/** Whether a line button press would be taken now (false while a change of the same sale is under way). */
export function lineChangesAllowed(context: WorkspaceFlowContext, sale: Sale | undefined): boolean {
  return sale !== undefined && (saleIsLocal(context, sale) || context.holders.changingSaleId !== sale.id);
}

export async function selectCustomer(context: WorkspaceFlowContext, customerId: string): Promise<void> {
  const sale = context.sale();
  if (sale === undefined) return;
  if (worksOffline(context, sale)) {
    context.holders.localSaleIds.add(sale.id);
    context.setSale(withLocalCustomer(sale, context.customers(), customerId));
    return;
  }
  const answer = await context.runOperation(() =>
    context.api.identifySaleCustomer(sale.id, customerId === '' ? undefined : customerId),
  );
  if (answer !== undefined && answer !== null) context.setSale(answer);
}

export async function selectSeller(context: WorkspaceFlowContext, sellerId: string): Promise<void> {
  const sale = context.sale();
  if (sale === undefined) return;
  if (worksOffline(context, sale)) {
    context.holders.localSaleIds.add(sale.id);
    context.setSale(withLocalSeller(sale, context.sellers(), sellerId));
    return;
  }
  const answer = await context.runOperation(() =>
    context.api.identifySaleSellers(sale.id, sellerId === '' ? [] : [sellerId]),
  );
  if (answer !== undefined && answer !== null) context.setSale(answer);
}
