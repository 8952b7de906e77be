// The manual discount's dialog on the counter, open while the discount flow
// waits for the cashier.

import { useScreenStore } from '../../ui/screenStore';
import type { CounterContext } from '../workspace/counterContext';
import { answerDiscount } from './applyManualDiscount';
import { DiscountDialog } from './DiscountDialog';

export function CounterDiscountDialog({ context }: { context: CounterContext }) {
  const { discountRequest } = useScreenStore(context.counter);
  if (!discountRequest) return null;
  return <DiscountDialog base={discountRequest.base} onClose={(given) => answerDiscount(context, given)} />;
}
