// Building the sale at the counter: search, add, quantities, customer and
// seller. Online every change is an ERP call whose answer (the whole sale)
// replaces the screen's copy; offline, and for a local sale whatever the
// connection, the same actions change the local sale. Each flow hands back
// its change for perform to apply, but for the add's own: that is applied at
// once, inside the guard that keeps a second add from running beside it,
// since the add queued behind it reads the sale this one leaves.

import { requireRecord } from '../../api/centralApiClient';
import type { AddSaleItemRequest, CreateSaleRequest, Product, Sale } from '../../api/records';
import { sanitizeScannedCode } from '../../devices';
import { listOfProducts, type ResultList } from '../offline/resultList';
import type { CatalogueLookUp } from '../offline/snapshotCatalogue';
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
import { applyChange, perform, saleIsEditable, saleIsLocal, worksOffline, type CounterContext } from '../workspace/counterContext';
import { answeredSale, closeErrorBar, lineAdded, showResults } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';
import { addsHeldBack } from '../workspace/heldBack';
import type { Ran } from '../workspace/runOperation';
import { exactMatchIn } from './productMatch';
import { parseUnitPrice } from './parseUnitPrice';

export const OPEN_CASH_FIRST_MESSAGE = 'Abra o caixa antes de iniciar uma venda';

const FAILED_MESSAGE = 'Operação não concluída';

export function scanHeldBackMessage(code: string): string {
  return `Código ${code} não foi incluído: conclua a janela aberta e bipe novamente.`;
}

/** What an add ended with: whether an open dialog or a running add held it back, whether its line went in, and what it has to show. */
interface AddStep {
  held: boolean;
  added: boolean;
  change: CounterChange;
}

const HELD: AddStep = { held: true, added: false, change: {} };

/** What a search found: the product to add at once, or the change that shows its hits (or its failure). */
type Found = { exact: { product: Product; variantId: string | undefined } } | { change: CounterChange };

/** Searches by text or code; an exact code match is added at once, otherwise the hits become the result list. */
export async function searchProducts(context: CounterContext, text: string): Promise<CounterChange> {
  if (addsHeldBack(context) || context.holders.addingProduct !== undefined) return {};
  const found = await find(context, text);
  if ('change' in found) return found.change;
  return (await add(context, found.exact.product, found.exact.variantId)).change;
}

/** The search itself, offline in the catalogue or online at the ERP; it changes nothing of the sale. */
async function find(context: CounterContext, text: string): Promise<Found> {
  const trimmed = text.trim();
  if (trimmed === '') return { change: {} };
  const code = sanitizeScannedCode(trimmed);
  context.holders.searchesStarted += 1;

  const { online, snapshot } = context.shell.get();
  if (!online) {
    // The catalogue answers from its worker; the add reads the screen's state again after the wait.
    let found: CatalogueLookUp;
    try {
      found = await context.catalogue.catalogueOf(snapshot).lookUp(trimmed, code);
    } catch (error) {
      // A catalogue that can no longer be read says so; the list and the sale stay as they were.
      return { change: { error: failureText(error, FAILED_MESSAGE) } };
    }
    if (found.exact !== undefined) return { exact: { product: found.exact.product, variantId: found.exact.variant?.id } };
    return { change: showResults(found.list) };
  }

  // The ERP searches names as typed; the cleaned code only decides the exact match.
  const answer = await context.run(() => context.api.searchPosProducts(trimmed, context.businessUnitId));
  if (!answer.ok) return { change: { error: answer.error } };
  const products = Array.isArray(answer.value) ? answer.value : [];
  const exact = code === '' ? undefined : exactMatchIn(products, code);
  if (exact !== undefined) return { exact: { product: exact.product, variantId: exact.variant?.id } };
  return { change: showResults(listOfProducts(products)) };
}

/**
 * Adds the hit the cashier chose in the result list ("Adicionar", or a
 * variant of its select): the list gives the hit's product, then the add
 * runs. A search begun, or a new list drawn, while the product was on its
 * way means the choice was made on a list that is gone: nothing is added.
 * Once the line is in, the list is gone and the search field has the focus
 * again, for the next code or name.
 */
export async function addChosenHit(
  context: CounterContext,
  list: ResultList,
  index: number,
  variantId: string | undefined,
): Promise<CounterChange> {
  const searches = context.holders.searchesStarted;
  const stillShown = () => context.holders.searchesStarted === searches && context.counter.get().productResults === list;
  let product: Product;
  try {
    product = await list.product(index);
  } catch (error) {
    return stillShown() ? { error: failureText(error, FAILED_MESSAGE) } : {};
  }
  if (!stillShown()) return {};
  const step = await add(context, product, variantId);
  if (step.added) context.focusSearch();
  return step.change;
}

/** Waits until no add is under way. */
async function waitForRunningAdd(context: Pick<CounterContext, 'holders'>): Promise<void> {
  while (context.holders.addingProduct !== undefined) {
    await context.holders.addingProduct.catch(() => undefined);
  }
}

/** Adds one unit of the product (or of its variant) to the sale, creating the sale online when needed. */
export async function addProduct(context: CounterContext, product: Product, variantId: string | undefined): Promise<CounterChange> {
  return (await add(context, product, variantId)).change;
}

async function add(context: CounterContext, product: Product, variantId: string | undefined): Promise<AddStep> {
  if (addsHeldBack(context) || context.holders.addingProduct !== undefined) return HELD;
  if (context.counter.get().cashSession === undefined) return { held: false, added: false, change: { error: OPEN_CASH_FIRST_MESSAGE } };
  applyChange(context, closeErrorBar());
  const running = addToSale(context, product, variantId);
  context.holders.addingProduct = running;
  try {
    // Applied before the guard is released: the add queued behind this one reads the sale it leaves.
    const change = await running;
    applyChange(context, change);
    // A line added hands back the sale that holds it; every other end hands back at most its error.
    return { held: false, added: change.sale !== undefined, change: {} };
  } finally {
    context.holders.addingProduct = undefined;
  }
}

/** The add itself: the price prompt, then the local line or the ERP's calls; answers what changed. */
async function addToSale(context: CounterContext, product: Product, variantId: string | undefined): Promise<CounterChange> {
  let manualPrice: number | undefined;
  if (product.allowPosPriceOverride) {
    const typed = await context.askPrompt({
      title: `${product.sku} · ${product.name}`,
      label: 'Valor unitário (R$)',
      required: true,
    });
    if (typed === null) return {};
    try {
      manualPrice = parseUnitPrice(typed);
    } catch (error) {
      return { error: failureText(error, FAILED_MESSAGE) };
    }
  }
  const variant = variantId === undefined ? undefined : product.variants?.find((entry) => entry.id === variantId);
  const { sale: current, cashSession, posContext } = context.counter.get();

  if (worksOffline(context, current)) {
    let price: number;
    try {
      price = offlinePrice(product, variant, manualPrice);
    } catch (error) {
      return { error: failureText(error, FAILED_MESSAGE) };
    }
    const line = createLocalLine({ product, variant, price, manualPrice, cashSession }, context.newId);
    const sale = addLocalLine(current ?? createLocalSale(context.now(), context.newId), line);
    context.holders.localSaleIds.add(sale.id);
    return lineAdded(sale, `${product.name} incluído no modo offline.`);
  }

  let target = current;
  if (target === undefined || !saleIsEditable(target)) {
    // The session may have closed while the price prompt was open.
    if (cashSession === undefined) return { error: OPEN_CASH_FIRST_MESSAGE };
    const request: CreateSaleRequest = {
      id: context.newId(),
      terminalId: context.terminalId,
      cashSessionId: cashSession.id,
      idempotencyKey: context.newId(),
    };
    const channel = posContext?.salesChannels?.[0]?.id;
    if (channel !== undefined) request.salesChannelId = channel;
    const created = await context.run(async () => requireRecord(await context.api.createSale(withKeyOrder(request))));
    if (!created.ok) return { error: created.error };
    target = created.value;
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
  if (!answer.ok) return { error: answer.error };
  return answer.value === null ? {} : lineAdded(answer.value, `${product.name} incluído.`);
}

// The bodies go out with their fields in the record's order.
function withKeyOrder(request: CreateSaleRequest): CreateSaleRequest {
  const { id, terminalId, cashSessionId, salesChannelId, idempotencyKey } = request;
  return salesChannelId === undefined
    ? { id, terminalId, cashSessionId, idempotencyKey }
    : { id, terminalId, cashSessionId, salesChannelId, idempotencyKey };
}

function itemKeyOrder(item: AddSaleItemRequest): AddSaleItemRequest {
  return {
    productId: item.productId,
    ...(item.variantId !== undefined ? { variantId: item.variantId } : {}),
    unitId: item.unitId,
    quantity: item.quantity,
    ...(item.manualUnitPrice !== undefined ? { manualUnitPrice: item.manualUnitPrice } : {}),
  };
}

/**
 * Sets a line's quantity, or removes the line (quantity undefined). Does
 * nothing while another change of the same sale is on its way to the ERP, so
 * a double press cannot be lost or answered out of order.
 */
export async function changeItemQuantity(
  context: CounterContext,
  lineId: string,
  quantity: number | undefined,
): Promise<CounterChange> {
  const { sale } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) {
    const changed = changeLocalQuantity(sale, lineId, quantity);
    context.holders.localSaleIds.add(changed.id);
    return answeredSale(changed);
  }
  if (context.holders.changingSaleId === sale.id) return {};
  const answer = await changeSale(context, sale.id, () =>
    quantity === undefined ? context.api.removeSaleItem(sale.id, lineId) : context.api.updateSaleItem(sale.id, lineId, quantity),
  );
  return saleAnswered(answer);
}

/** The sale as the ERP answered a change of it; an empty answer changes nothing, a failure shows its words. */
function saleAnswered(answer: Ran<Sale | null>): CounterChange {
  if (!answer.ok) return { error: answer.error };
  return answer.value === null ? {} : answeredSale(answer.value);
}

/** One change of the sale's lines at the ERP, marked in the holders while it is on its way. */
async function changeSale(context: CounterContext, saleId: string, call: () => Promise<Sale | null>): Promise<Ran<Sale | null>> {
  const change = context.run(call);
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
export function lineChangesAllowed(context: Pick<CounterContext, 'holders'>, sale: Sale | undefined): boolean {
  return sale !== undefined && (saleIsLocal(context, sale) || context.holders.changingSaleId !== sale.id);
}

export async function selectCustomer(context: CounterContext, customerId: string): Promise<CounterChange> {
  const { sale, customers } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) {
    context.holders.localSaleIds.add(sale.id);
    return answeredSale(withLocalCustomer(sale, customers, customerId));
  }
  return saleAnswered(await context.run(() => context.api.identifySaleCustomer(sale.id, customerId === '' ? undefined : customerId)));
}

export async function selectSeller(context: CounterContext, sellerId: string): Promise<CounterChange> {
  const { sale, sellers } = context.counter.get();
  if (sale === undefined) return {};
  if (worksOffline(context, sale)) {
    context.holders.localSaleIds.add(sale.id);
    return answeredSale(withLocalSeller(sale, sellers, sellerId));
  }
  return saleAnswered(await context.run(() => context.api.identifySaleSellers(sale.id, sellerId === '' ? [] : [sellerId])));
}

/**
 * A scanned code, taken in its turn: it waits for an add under way instead of
 * being dropped by it, once, after its search (which leaves the sale alone),
 * so whatever it then adds or shows comes after that add. One that an open
 * dialog holds back is named on the error bar.
 */
export async function scannedCode(context: CounterContext, code: string): Promise<CounterChange> {
  const heldBack: CounterChange = { error: scanHeldBackMessage(code) };
  // A dialog open while no add runs will not close by itself: the scan is held back at once, unsearched.
  if (context.holders.addingProduct === undefined && addsHeldBack(context)) return heldBack;
  const found = await find(context, code);
  await waitForRunningAdd(context);
  if (addsHeldBack(context)) return heldBack;
  if ('change' in found) return found.change;
  const step = await add(context, found.exact.product, found.exact.variantId);
  return step.held ? heldBack : step.change;
}

/** scannedCode, applied: the scan queue hands each code on and waits for it to be drawn. */
export async function scanCode(context: CounterContext, code: string): Promise<void> {
  await perform(context, scannedCode, code);
}
