// The sale view of the counter, drawn from the counter's store, its buttons
// wired to the sale flows over the counter's context.

import { applyManualDiscount } from '../discount/applyManualDiscount';
import { openPaymentDialog } from '../finalize/openPayment';
import { loadPayerAttempt } from '../finalize/payerAttempt';
import { useScreenStore } from '../../ui/screenStore';
import { applyChange, perform, type CounterContext } from '../workspace/counterContext';
import { showCustomerDialog, typeSearch } from '../workspace/counterChanges';
import { startNewSale } from '../workspace/newSale';
import { addChosenHit, changeItemQuantity, lineChangesAllowed, searchProducts, selectCustomer, selectSeller } from './saleFlows';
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
      onSearchText={(searchText) => applyChange(context, typeSearch(searchText))}
      onSearch={() => void perform(context, searchProducts, counter.get().searchText)}
      onNewSale={() => startNewSale(context)}
      onChooseHit={(index, variantId) => void perform(context, addChosenHit, state.productResults, index, variantId)}
      onResultsFailed={(text) => applyChange(context, { error: text })}
      onQuantity={(lineId, quantity) => {
        if (lineChangesAllowed(context, counter.get().sale)) void perform(context, changeItemQuantity, lineId, quantity);
      }}
      onFinalize={() => void perform(context, openPaymentDialog)}
      onCustomer={(customerId) => void perform(context, selectCustomer, customerId)}
      onNewCustomer={() => applyChange(context, showCustomerDialog('INDIVIDUAL'))}
      onSeller={(sellerId) => void perform(context, selectSeller, sellerId)}
      onDiscount={() => void perform(context, applyManualDiscount)}
      onSuspend={() => void perform(context, suspendCurrentSale)}
      onPreSale={() => void perform(context, markCurrentAsPreSale)}
      onCancel={() => void perform(context, cancelCurrentSale, { loadPayerAttempt: () => loadPayerAttempt(context) })}
    />
  );
}
