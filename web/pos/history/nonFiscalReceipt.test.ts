import { describe, expect, it } from 'vitest';
import { printDocumentText } from '../../devices';
import { buildNonFiscalReceipt, NO_ITEMS_TO_PRINT } from './nonFiscalReceipt';
import { formatDateTime } from '../../ui/dateTimeText';
import { testItem, testSale } from './testing/testSales';

const nbsp = '\u00a0';
const brl = (text: string) => `R$${nbsp}${text}`;

const finalized = testSale({
  id: 's1',
  number: '1042',
  status: 'FINALIZED',
  customer: { id: 'c1', name: 'João Conceição' },
  items: [
    testItem({ id: 'i1', sku: 'CAF500', name: 'Café torrado 500 g', quantity: '2', unitPrice: '18.90', finalTotal: '37.80' }),
    testItem({ id: 'i2', sku: 'PQ001', name: 'Pão de queijo', quantity: '0.75', unitPrice: 2.5, finalTotal: '1.88' }),
  ],
  promotionDiscount: '1.10',
  manualDiscount: '2.2',
  total: '36.38',
  payments: [
    { id: 'p1', method: 'CASH', amount: '30.00' },
    { id: 'p2', method: 'SIGNED_ACCOUNT', amount: '6.38' },
  ],
  changeAmount: '0',
});

describe('buildNonFiscalReceipt', () => {
  it('lays a finished sale out line by line', () => {
    const document = buildNonFiscalReceipt(finalized);
    expect(document).toMatchObject({ title: 'COMPROVANTE NÃO FISCAL', fiscal: false, cut: true });
    expect(document.qrCode).toBeUndefined();
    expect(document.graphic).toBeUndefined();
    expect(document.lines).toEqual([
      { text: 'Venda 1042', emphasized: true },
      { text: formatDateTime(finalized.createdAt) },
      { text: 'Situação: Finalizada' },
      { text: 'Cliente: João Conceição' },
      { text: 'CAF500 - Café torrado 500 g' },
      { text: `2 x ${brl('18,90')} = ${brl('37,80')}` },
      { text: 'PQ001 - Pão de queijo' },
      { text: `0.75 x ${brl('2,50')} = ${brl('1,88')}` },
      { text: `Descontos: ${brl('3,30')}` },
      { text: `TOTAL: ${brl('36,38')}`, emphasized: true },
      { text: `Dinheiro: ${brl('30,00')}` },
      { text: `Conta assinada: ${brl('6,38')}` },
      { text: `Troco: ${brl('0,00')}` },
      { text: 'NÃO SUBSTITUI A NOTA FISCAL', align: 'CENTER' },
    ]);
  });

  it.each([
    { status: 'DRAFT', warns: true },
    { status: 'PRE_SALE', warns: true },
    { status: 'CANCELLED', warns: true },
    { status: 'FINALIZED', warns: false },
  ])('a $status sale ends with the unpaid warning: $warns', ({ status, warns }) => {
    const lines = buildNonFiscalReceipt({ ...finalized, status }).lines;
    expect(lines.at(-1)).toEqual(
      warns ? { text: 'NÃO COMPROVA PAGAMENTO', emphasized: true } : { text: 'NÃO SUBSTITUI A NOTA FISCAL', align: 'CENTER' },
    );
  });

  it('names no customer when the sale has none, and keeps long names whole', () => {
    const longName = 'Queijo minas frescal artesanal da Serra da Canastra — peça inteira, embalagem a vácuo';
    const lines = buildNonFiscalReceipt({
      ...finalized,
      customer: null,
      items: [testItem({ id: 'i', sku: 'QMF', name: longName })],
    }).lines.map((line) => line.text);
    expect(lines[3]).toBe('Consumidor não identificado');
    expect(lines[4]).toBe(`QMF - ${longName}`);
  });

  it('adds the two discounts as cents: 0.1 + 0.2 is R$ 0,30', () => {
    const lines = buildNonFiscalReceipt({ ...finalized, promotionDiscount: 0.1, manualDiscount: '0.2' }).lines;
    expect(lines.find((line) => line.text.startsWith('Descontos'))?.text).toBe(`Descontos: ${brl('0,30')}`);
  });

  it('refuses a sale without items', () => {
    expect(() => buildNonFiscalReceipt({ ...finalized, items: [] })).toThrow(NO_ITEMS_TO_PRINT);
  });
});

describe('the copy as the printer draws it', () => {
  const longName = 'Queijo minas frescal artesanal da Serra da Canastra — peça inteira';
  const sale = { ...finalized, items: [testItem({ id: 'i', sku: 'QMF', name: longName, quantity: '1', unitPrice: '9', finalTotal: '9' })] };

  it.each([
    { width: 58, rule: '-'.repeat(32) },
    { width: 80, rule: '-'.repeat(48) },
  ])('on $width mm: rules of its width, accents and long names unchanged', ({ width, rule }) => {
    const document = buildNonFiscalReceipt(sale);
    const entries = printDocumentText(document, width).split('\n');
    expect(entries.slice(0, 2)).toEqual(['COMPROVANTE NÃO FISCAL', rule]);
    expect(entries).toContain(`QMF - ${longName}`);
    expect(entries).toContain('Situação: Finalizada');
    expect(entries.slice(-3)).toEqual([rule, '', '']);
    expect(entries).toHaveLength(document.lines.length + 5);
  });
});
