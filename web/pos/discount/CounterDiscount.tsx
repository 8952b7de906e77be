// The manual discount on the counter: the flow over the counter's context,
// and its dialog while the flow waits for the cashier.

import type { Sale } from '../../api/records';
import type { Cents } from '../../api/decimal';
import { useScreenStore } from '../../ui/screenStore';
import { applyChange, currentSaleOnline, type CounterContext } from '../workspace/counterContext';
import { applyManualDiscount, type DiscountContext } from './applyManualDiscount';
import { DiscountDialog } from './DiscountDialog';
import type { DiscountRequest } from './manualDiscount';

function askDiscount(context: CounterContext, base: Cents): Promise<DiscountRequest | null> {
  return new Promise((resolve) => context.counter.apply({ discountRequest: { base, resolve } }));
}

function answerDiscount(context: CounterContext, given: DiscountRequest | null): void {
  const request = context.counter.get().discountRequest;
  context.counter.apply({ discountRequest: null });
  request?.resolve(given);
}

function discountContextOf(context: CounterContext): DiscountContext {
  const { counter } = context;
  return {
    api: context.api,
    store: context.store,
    online: () => currentSaleOnline(context),
    snapshot: () => counter.get().snapshot,
    sale: () => counter.get().sale,
    newId: context.newId,
    run: context.run,
    showError: context.showError,
    askPrompt: context.askPrompt,
    askDiscount: (base) => askDiscount(context, base),
  };
}

/** "Desconto": the dialog, the reason and the manager's PIN; the sale with the discount replaces the screen's. */
export async function giveManualDiscount(context: CounterContext): Promise<void> {
  const sale: Sale | undefined = await applyManualDiscount(discountContextOf(context));
  if (sale) applyChange(context, { sale });
}

export function CounterDiscountDialog({ context }: { context: CounterContext }) {
  const { discountRequest } = useScreenStore(context.counter);
  if (!discountRequest) return null;
  return <DiscountDialog base={discountRequest.base} onClose={(given) => answerDiscount(context, given)} />;
}
