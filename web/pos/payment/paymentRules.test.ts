import { describe, expect, it } from 'vitest';
import { newPaymentRow, withAmount, withMethod, type PaymentRow } from './paymentRow';
import {
  AMOUNTS_TEXT,
  CASH_SHORT_TEXT,
  FRACTIONAL_CENTS_TEXT,
  checkPaymentAmounts,
  checkSignedAccount,
  computePaymentBalance,
  fiscalUnsupportedWarning,
  manualCardMetadata,
  signedAccountLine,
  withManualCardMetadata,
} from './paymentRules';

const cash = (amount: string, tenderedAmount = ''): PaymentRow => ({ ...newPaymentRow(`c${amount}`, 'CASH', amount), tenderedAmount });
const pix = (amount: string): PaymentRow => newPaymentRow(`p${amount}`, 'PIX_MANUAL', amount);

describe('computePaymentBalance (cents)', () => {
  it.each([
    ['one cash row for the total, nothing tendered', '50.00', [cash('50.00')], { change: 0, missing: 0, excess: 0 }],
    ['100.00 tendered on 50.00', '50.00', [cash('50.00', '100.00')], { change: 5000, missing: 0, excess: 0 }],
    ['30 tendered on 50', '50.00', [cash('50.00', '30')], { change: 0, missing: 2000, excess: 0 }],
    ['10.00 tendered on 9.90', '9.90', [cash('9.90', '10.00')], { change: 10, missing: 0, excess: 0 }],
    ['3 x 33.33 against 99.99', '99.99', [pix('33.33'), pix('33.33'), pix('33.33')], { change: 0, missing: 0, excess: 0 }],
    ['3 x 33.33 against 100.00', '100.00', [pix('33.33'), pix('33.33'), pix('33.33')], { change: 0, missing: 1, excess: 0 }],
    ['9.995 against 10.00 is a cent short on screen and in the figure', '10.00', [pix('9.99')], { change: 0, missing: 1, excess: 0 }],
    ['rows above the total', '10.00', [pix('6.00'), pix('6.00')], { change: 0, missing: 0, excess: 200 }],
    ['1.005 read half-up', '1.01', [pix('1.005')], { change: 0, missing: 0, excess: 0 }],
    ['a negative or unreadable amount counts 0', '5.00', [pix('-5'), pix('abc')], { change: 0, missing: 500, excess: 0 }],
  ])('%s', (_name, total, rows, balance) => {
    expect(computePaymentBalance(total, rows)).toEqual(balance);
  });
});

describe('checkPaymentAmounts', () => {
  it.each([
    ['3 x 33.33 against 99.99', '99.99', [pix('33.33'), pix('33.33'), pix('33.33')], null],
    ['3 x 33.33 against 100.00', '100.00', [pix('33.33'), pix('33.33'), pix('33.33')], AMOUNTS_TEXT],
    ['9.995 against 10.00', '10.00', [pix('9.995')], FRACTIONAL_CENTS_TEXT],
    ['1.005 against 1.01', '1.01', [pix('1.005')], FRACTIONAL_CENTS_TEXT],
    ['trailing zeros are whole cents', '1.50', [pix('1.500')], null],
    ['rows above the total', '10.00', [pix('6.00'), pix('6.00')], AMOUNTS_TEXT],
    ['a total of 0 cannot be paid', '0', [pix('0.00')], AMOUNTS_TEXT],
    ['a negative row', '5.00', [pix('10.00'), pix('-5.00')], AMOUNTS_TEXT],
    ['a non-numeric row', '5.00', [pix('cinco')], AMOUNTS_TEXT],
    ['an empty row', '5.00', [pix('')], AMOUNTS_TEXT],
    ['30 tendered on 50 in cash', '50.00', [cash('50.00', '30')], CASH_SHORT_TEXT],
    ['49.99 tendered on 50 in cash', '50.00', [cash('50.00', '49.99')], CASH_SHORT_TEXT],
    ['exactly tendered', '50.00', [cash('50.00', '50')], null],
    ['tendered left empty', '50.00', [cash('50.00', '  ')], null],
    ['more tendered than owed', '50.00', [cash('20.00', '100'), pix('30.00')], null],
  ])('%s', (_name, total, rows, message) => {
    expect(checkPaymentAmounts(total, rows)).toBe(message);
  });
});

describe('row editing', () => {
  it('a new amount empties the tendered cash; a new method clears the card data and keeps the amount', () => {
    const row = { ...cash('50.00', '100'), reference: 'T1', cardType: 'CREDIT' as const, cardBrand: 'ELO' };
    expect(withAmount(row, '40.00')).toMatchObject({ amount: '40.00', tenderedAmount: '' });
    expect(withMethod(row, 'CARD_MANUAL')).toEqual({ id: row.id, method: 'CARD_MANUAL', amount: '50.00', tenderedAmount: '', reference: '' });
  });
});

describe('manual cards', () => {
  it.each([
    [undefined, 'VISA', 'Selecione crédito ou débito para o cartão manual.'],
    ['CREDIT', '', 'Selecione a bandeira do cartão manual.'],
    ['DEBIT', 'visa', 'Selecione a bandeira do cartão manual.'],
  ])('refuses type %s with brand %s', (cardType, brand, message) => {
    expect(manualCardMetadata(cardType, brand)).toBe(message);
  });

  it('writes the brand code with its space and the source, and empties the reference', () => {
    expect(manualCardMetadata('CREDIT', 'AMERICAN EXPRESS')).toEqual({
      modalidade: 'CREDIT',
      bandeira_operadora: 'AMERICAN EXPRESS',
      source: 'MANUAL',
    });
    const row: PaymentRow = { ...newPaymentRow('m', 'CARD_MANUAL', '5.00'), cardType: 'DEBIT', cardBrand: 'ELO', reference: 'x' };
    expect(withManualCardMetadata([pix('1.00'), row])).toEqual([
      pix('1.00'),
      { ...row, reference: '', metadata: { modalidade: 'DEBIT', bandeira_operadora: 'ELO', source: 'MANUAL' } },
    ]);
  });
});

describe('NFC-e warning', () => {
  it.each([
    [[newPaymentRow('a', 'VOUCHER', '1'), newPaymentRow('b', 'VOUCHER', '1')], 'Vale ainda não é aceito na NFC-e: a venda será gravada e a nota falhará. Combine com o responsável antes de entregar a mercadoria.'],
    [[cash('1')], null],
  ])('%#', (rows, text) => {
    expect(fiscalUnsupportedWarning(rows)).toBe(text);
  });
});

describe('signed account', () => {
  const signed = (amount: string) => newPaymentRow('s', 'SIGNED_ACCOUNT', amount);
  const customer = { id: 'k', name: 'Carla' };
  it.each([
    ['no customer', {}, 'Conta assinada: selecione o funcionário como cliente da venda.'],
    ['an account that is not eligible, with its message', { customer, signedAccount: { eligible: false, message: 'Bloqueada' } }, 'Bloqueada'],
    ['an account that is not eligible, without one', { customer, signedAccount: { eligible: false } }, 'Conta assinada não liberada.'],
    ['an allowance short of the amount', { customer, signedAccount: { eligible: true, availableAmount: '9.99' } }, 'Limite da conta assinada insuficiente: disponível R$\u00a09,99.'],
    ['an allowance that covers it', { customer, signedAccount: { eligible: true, availableAmount: '10.00' } }, null],
    ['a customer without an active user', { customer }, 'Conta assinada exige selecionar um cliente vinculado a usuário ativo.'],
    [
      "another company's limit",
      { customer: { ...customer, user: { status: 'ACTIVE' }, creditLimits: [{ companyId: 'x', active: true, availableAmount: '99' }] } },
      'Conta assinada não liberada ou com limite disponível insuficiente.',
    ],
    [
      'an active limit of this company',
      { customer: { ...customer, user: { status: 'ACTIVE' }, creditLimits: [{ companyId: 'company-1', active: true, availableAmount: '10' }] } },
      null,
    ],
  ])('%s', (_name, sale, message) => {
    expect(checkSignedAccount(sale, [signed('10.00')], 'company-1')).toBe(message);
  });

  it('shows the holder and the allowance', () => {
    expect(signedAccountLine({ customer, signedAccount: { eligible: true, holderName: 'Dona Carla', availableAmount: '50' } })).toEqual({
      text: 'Conta assinada de Dona Carla · disponível R$\u00a050,00. O comprovante para assinatura será impresso ao confirmar.',
      alert: false,
    });
    expect(signedAccountLine({ customer, signedAccount: { eligible: false, message: 'Não' } })).toEqual({ text: 'Não', alert: true });
  });
});
