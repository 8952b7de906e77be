import { describe, expect, it } from 'vitest';
import { checkOfflineDiscountCap, computeManualDiscount, discountBase } from './manualDiscount';

describe('computeManualDiscount (cents)', () => {
  it.each([
    ['10 % of 33.33', 3333, 'MANUAL_PERCENTAGE', 10, 333, 3000],
    ['50 % of 2.01 rounds the half cent up', 201, 'MANUAL_PERCENTAGE', 50, 101, 100],
    ['10 % of 10.05', 1005, 'MANUAL_PERCENTAGE', 10, 101, 904],
    ['50 % of 4.27 rounds the half cent up above R$ 2', 427, 'MANUAL_PERCENTAGE', 50, 214, 213],
    ['12.5 % of 99.99', 9999, 'MANUAL_PERCENTAGE', 12.5, 1250, 8749],
    ['100 % leaves nothing', 1999, 'MANUAL_PERCENTAGE', 100, 1999, 0],
    ['an amount equal to the base', 1000, 'MANUAL_AMOUNT', 10, 1000, 0],
    ['an amount in reais', 1000, 'MANUAL_AMOUNT', 2.35, 235, 765],
  ] as const)('%s', (_name, base, type, value, amount, total) => {
    expect(computeManualDiscount(base, { type, value })).toEqual({ amount, total });
  });

  it.each([
    ['a base of 0', 0, 'MANUAL_AMOUNT', 1, 'A venda não possui saldo para desconto.'],
    ['a negative base', -100, 'MANUAL_PERCENTAGE', 1, 'A venda não possui saldo para desconto.'],
    ['a value of 0', 1000, 'MANUAL_AMOUNT', 0, 'Informe um desconto maior que zero.'],
    ['a value that is not a number', 1000, 'MANUAL_PERCENTAGE', Number.NaN, 'Informe um desconto maior que zero.'],
    ['above 100 %', 1000, 'MANUAL_PERCENTAGE', 100.01, 'O desconto não pode ultrapassar o valor da venda.'],
    ['one cent above the base', 1000, 'MANUAL_AMOUNT', 10.01, 'O desconto não pode ultrapassar o valor da venda.'],
    ['0.01 % of 10.00 rounds below a cent', 1000, 'MANUAL_PERCENTAGE', 0.01, 'O desconto deve ser de pelo menos R$ 0,01.'],
    ['an amount above zero but below a cent', 1000, 'MANUAL_AMOUNT', 0.001, 'O desconto deve ser de pelo menos R$ 0,01.'],
    ['a percentage above 100 by less than a hundredth', 1000, 'MANUAL_PERCENTAGE', 100.001, 'O desconto não pode ultrapassar o valor da venda.'],
    ['a negative amount', 1000, 'MANUAL_AMOUNT', -1, 'Informe um desconto maior que zero.'],
  ] as const)('refuses %s', (_name, base, type, value, message) => {
    expect(computeManualDiscount(base, { type, value })).toBe(message);
  });

  it('takes the base after promotions', () => {
    expect(discountBase({ originalSubtotal: '50.00', promotionDiscount: '5.55' })).toBe(4445);
    expect(discountBase({ originalSubtotal: '10', promotionDiscount: '10' })).toBe(0);
  });
});

describe('checkOfflineDiscountCap', () => {
  it.each([
    ['20.00 of 200.00 at 10 %', 2000, 20000, 10, 10],
    ['10 % of 5.60 at 10 %', 56, 560, 10, 10],
    ['7.5 % exactly at a 7.5 % cap', 750, 10000, 7.5, 7.5],
  ])('passes %s', (_name, amount, subtotal, cap, share) => {
    expect(checkOfflineDiscountCap(amount, subtotal, cap)).toBeCloseTo(share, 10);
  });

  it.each([
    ['20.01 of 200.00 at 10 %', 2001, 20000, 10, 'Desconto offline limitado a 10%.'],
    ['any discount without a cap', 1, 20000, 0, 'Desconto offline limitado a 0%.'],
    ['a cap of 7.5 written the pt-BR way', 751, 10000, 7.5, 'Desconto offline limitado a 7,5%.'],
    ['an original subtotal of 0', 1, 0, 10, 'Desconto offline limitado a 10%.'],
  ])('refuses %s', (_name, amount, subtotal, cap, message) => {
    expect(checkOfflineDiscountCap(amount, subtotal, cap)).toBe(message);
  });
});
