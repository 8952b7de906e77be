// The sale view of the counter, drawn from the counter's store, its buttons
// wired to the sale flows over the counter's context.

import { giveManualDiscount } from '../discount/CounterDiscount';
import { loadPendingPayerAttempt, openPaymentDialog } from '../finalise/paymentActions';
import { useScreenStore } from '../../ui/screenStore';
import type { CounterContext } from '../workspace/counterContext';
import { startNewSale } from '../workspace/newSale';
import { addProduct, changeItemQuantity, lineChangesAllowed, searchProducts, selectCustomer, selectSeller } from './saleFlows';
import { cancelCurrentSale, markCurrentAsPreSale, suspendCurrentSale } from './saleStatusFlows';
import { SaleView } from './SaleView';

export function CounterSale({ context }: { context: CounterContext }) {
  const { counter } = context;
  const state = useScreenStore(counter);
  return (
    <SaleView
      sale={state.sale}
      busy={state.busy}
      online={state.online}
      hasCashSession={state.cashSession !== undefined}
      searchText={state.searchText}
      productResults={state.productResults}
      customers={state.customers}
      sellers={state.sellers}
      onSearchText={(searchText) => counter.apply({ searchText })}
      onSearch={() => void searchProducts(context, counter.get().searchText)}
      onNewSale={() => startNewSale(context)}
      onAdd={(product, variantId) => void addProduct(context, product, variantId)}
      onQuantity={(lineId, quantity) => {
        if (lineChangesAllowed(context, counter.get().sale)) void changeItemQuantity(context, lineId, quantity);
      }}
      onFinalize={() => void openPaymentDialog(context)}
      onCustomer={(customerId) => void selectCustomer(context, customerId)}
      onNewCustomer={() => counter.apply({ customerDialog: 'INDIVIDUAL' })}
      onSeller={(sellerId) => void selectSeller(context, sellerId)}
      onDiscount={() => void giveManualDiscount(context)}
      onSuspend={() => void suspendCurrentSale(context)}
      onPreSale={() => void markCurrentAsPreSale(context)}
      onCancel={() => void cancelCurrentSale(context, { loadPayerAttempt: () => loadPendingPayerAttempt(context) })}
    />
  );
}
