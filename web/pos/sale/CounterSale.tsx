// The sale view of the counter: each part drawn from its own slice of the
// counter's store (the search row from the typed text, the results from the
// list, the cart from the sale, the summary from the sale and its lists), its
// buttons wired once to the sale flows over the counter's context. A key typed
// in the search field draws the search row alone.

import { memo, useCallback, useMemo } from 'react';
import { applyManualDiscount } from '../discount/applyManualDiscount';
import { openPaymentDialog } from '../finalize/openPayment';
import { loadPayerAttempt } from '../finalize/payerAttempt';
import type { ResultList } from '../offline/resultList';
import { useScreenSlice } from '../../ui/screenStore';
import { applyChange, perform, type CounterContext } from '../workspace/counterContext';
import { showCustomerDialog, typeSearch } from '../workspace/counterChanges';
import type { CounterState } from '../workspace/counterState';
import { startNewSale } from '../workspace/newSale';
import { shellFact, useShellFact } from '../workspace/shellFacts';
import { CartTable } from './CartTable';
import { ProductResults } from './ProductResults';
import { addChosenHit, changeItemQuantity, lineChangesAllowed, searchProducts, selectCustomer, selectSeller } from './saleFlows';
import { cancelCurrentSale, markCurrentAsPreSale, suspendCurrentSale } from './saleStatusFlows';
import { SaleSummary } from './SaleSummary';
import { SaleView } from './SaleView';
import { SearchRow } from './SearchRow';

/** The view's buttons and fields, made once for the context, so a part drawn again hands its children the same ones. */
function saleHandlers(context: CounterContext) {
  const { counter } = context;
  return {
    onSearchText: (searchText: string) => applyChange(context, typeSearch(searchText)),
    onSearch: () => void perform(context, searchProducts, counter.get().searchText),
    onNewSale: () => startNewSale(context),
    /** A hit of the list drawn, by its place in that list. */
    onChooseHit: (list: ResultList, index: number, variantId: string | undefined) => void perform(context, addChosenHit, list, index, variantId),
    onResultsFailed: (text: string) => applyChange(context, { error: text }),
    onQuantity: (lineId: string, quantity: number | undefined) => {
      if (lineChangesAllowed(context, counter.get().sale)) void perform(context, changeItemQuantity, lineId, quantity);
    },
    onFinalize: () => void perform(context, openPaymentDialog),
    onCustomer: (customerId: string) => void perform(context, selectCustomer, customerId),
    onNewCustomer: () => applyChange(context, showCustomerDialog('INDIVIDUAL')),
    onSeller: (sellerId: string) => void perform(context, selectSeller, sellerId),
    onDiscount: () => void perform(context, applyManualDiscount),
    onSuspend: () => void perform(context, suspendCurrentSale),
    onPreSale: () => void perform(context, markCurrentAsPreSale),
    onCancel: () => void perform(context, cancelCurrentSale, { loadPayerAttempt: () => loadPayerAttempt(context) }),
  };
}

interface PartProps {
  context: CounterContext;
  handlers: ReturnType<typeof saleHandlers>;
}

const searchSlice = (state: CounterState) => ({ text: state.searchText, busy: state.busy });

function SaleSearch({ context, handlers }: PartProps) {
  const { text, busy } = useScreenSlice(context.counter, searchSlice);
  return <SearchRow text={text} busy={busy} onText={handlers.onSearchText} onSearch={handlers.onSearch} onNewSale={handlers.onNewSale} />;
}

const resultsSlice = (state: CounterState) => ({ list: state.productResults });

function SaleResults({ context, handlers }: PartProps) {
  const { list } = useScreenSlice(context.counter, resultsSlice);
  const { onChooseHit } = handlers;
  const onChoose = useCallback((index: number, variantId: string | undefined) => onChooseHit(list, index, variantId), [onChooseHit, list]);
  return <ProductResults list={list} onChoose={onChoose} onRowsFailed={handlers.onResultsFailed} />;
}

const cartSlice = (state: CounterState) => ({ sale: state.sale });

function SaleCart({ context, handlers }: PartProps) {
  const { sale } = useScreenSlice(context.counter, cartSlice);
  return <CartTable sale={sale} onQuantity={handlers.onQuantity} />;
}

const summarySlice = (state: CounterState) => ({
  sale: state.sale,
  busy: state.busy,
  hasCashSession: state.cashSession !== undefined,
  customers: state.customers,
  sellers: state.sellers,
});

function SaleSummaryPart({ context, handlers }: PartProps) {
  const online = useShellFact(context.shell, shellFact.online);
  return <SaleSummary {...useScreenSlice(context.counter, summarySlice)} online={online} {...handlers} />;
}

export const CounterSale = memo(function CounterSale({ context }: { context: CounterContext }) {
  const handlers = useMemo(() => saleHandlers(context), [context]);
  return (
    <SaleView
      search={<SaleSearch context={context} handlers={handlers} />}
      results={<SaleResults context={context} handlers={handlers} />}
      cart={<SaleCart context={context} handlers={handlers} />}
      summary={<SaleSummaryPart context={context} handlers={handlers} />}
    />
  );
});
