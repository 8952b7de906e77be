// The quick customer form of the counter, open while the store names its person type.

import { useScreenStore } from '../../ui/screenStore';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import { showCustomerDialog } from '../workspace/counterChanges';
import { CustomerDialog } from './CustomerDialog';
import { registerCustomer, type CustomerForm } from './registerCustomer';

async function register(context: CounterContext, form: CustomerForm): Promise<void> {
  if (await registerCustomer(context, form)) applyChange(context, showCustomerDialog(null));
}

export function CounterCustomerDialog({ context }: { context: CounterContext }) {
  const state = useScreenStore(context.counter);
  if (state.customerDialog === null) return null;
  return (
    <CustomerDialog
      personType={state.customerDialog}
      busy={state.busy}
      onPersonType={(personType) => applyChange(context, showCustomerDialog(personType))}
      onSubmit={(form) => void register(context, form)}
      onClose={() => applyChange(context, showCustomerDialog(null))}
    />
  );
}
