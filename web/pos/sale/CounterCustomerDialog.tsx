// The quick customer form of the counter, open while the store names its person type.

import { useScreenStore } from '../../ui/screenStore';
import type { CounterContext } from '../workspace/counterContext';
import { CustomerDialog } from './CustomerDialog';
import { registerCustomer, type CustomerForm } from './registerCustomer';

async function register(context: CounterContext, form: CustomerForm): Promise<void> {
  if (await registerCustomer(context, form)) context.counter.apply({ customerDialog: null });
}

export function CounterCustomerDialog({ context }: { context: CounterContext }) {
  const { counter } = context;
  const state = useScreenStore(counter);
  if (state.customerDialog === null) return null;
  return (
    <CustomerDialog
      personType={state.customerDialog}
      busy={state.busy}
      onPersonType={(customerDialog) => counter.apply({ customerDialog })}
      onSubmit={(form) => void register(context, form)}
      onClose={() => counter.apply({ customerDialog: null })}
    />
  );
}
