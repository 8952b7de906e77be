// @vitest-environment node
// What holds a scanned add and the counter's keys back, as one table: the
// keys are held by everything that holds adds, and by the two dialogs that
// do not stand over the sale being built.

import { describe, expect, it } from 'vitest';
import { testSale } from '../history/testing/testSales';
import { counterFixture } from './testing/counterFixture';
import type { CounterState } from './counterState';
import { addsHeldBack, keysHeldBack } from './heldBack';

const prompt = { title: 'Motivo', label: 'Motivo', required: true, resolve: () => undefined };

describe('held back', () => {
  it.each<[string, Partial<CounterState>, boolean, boolean]>([
    ['nothing open', {}, false, false],
    ['the finalizing cover', { finalizing: true }, true, true],
    ['the payment dialog', { paymentDialogOpen: true }, true, true],
    ['the Payer recovery', { payerRecoveryOpen: true }, true, true],
    ['a prompt', { prompt, promptValue: '' }, true, true],
    ['the sale summary', { historyDetail: testSale({ id: 'sale-9' }) }, false, true],
    ['the discount dialog', { discountRequest: { base: 100, resolve: () => undefined } }, false, true],
  ])('%s: adds held %s, keys held %s', (_name, state, adds, keys) => {
    const { context, counter } = counterFixture({});
    counter.apply(state);
    expect([addsHeldBack(context), keysHeldBack(context)]).toEqual([adds, keys]);
  });
});
