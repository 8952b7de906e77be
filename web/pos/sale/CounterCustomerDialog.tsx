// The quick customer form of the counter, open while the store names its person type.

import { useScreenStore } from '../../ui/screenStore';
import { applyChange, perform, type CounterContext } from '../workspace/counterContext';
import { showCustomerDialog } from '../workspace/counterChanges';
import { CustomerDialog } from './CustomerDialog';
import { registerCustomer } from './registerCustomer';

export function CounterCustomerDialog({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  if (state.customerDialog === null) return null;
  return (
    <CustomerDialog
      personType={state.customerDialog}
      busy={state.busy}
      onPersonType={(personType) => applyChange(context, showCustomerDialog(personType))}
      onSubmit={(form) => void perform(context, registerCustomer, form)}
      onClose={() => applyChange(context, showCustomerDialog(null))}
    />
  );
}
