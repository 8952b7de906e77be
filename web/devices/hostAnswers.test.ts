import { afterEach, describe, expect, it } from 'vitest';
import { LocalRestTef } from './localRestTef';
import { payerPorts, readUnsettledPayerAttempt } from './payerPorts';
import { listPrinters } from './printerDiscovery';

// The device ports' host commands, answered by a stand-in host.
function answerWith(answer: unknown) {
  window.pdvHost = { invoke: async () => answer };
}

afterEach(() => {
  delete window.pdvHost;
});

const attempt = {
  id: 'attempt-1',
  saleId: 'sale-1',
  scope: 'terminal-1',
  endpoint: 'http://127.0.0.1:6060',
  amount: 25.9,
  paymentType: 'CREDIT',
  status: 'APPROVED',
  authorization: { transactionId: 'PAY-1', authorizationCode: 'A1', acquirerDocument: null, cardBrand: null },
};
const printer = { name: 'Térmica', isDefault: true, offline: false, status: 'Pronta', driverName: null, portName: null };

describe('host answers of the device ports', () => {
  it.each([
    ['an unsettled attempt', () => readUnsettledPayerAttempt(), attempt, attempt],
    ['no unsettled attempt', () => readUnsettledPayerAttempt(), null, null],
    ['a pending attempt without authorization', () => payerPorts.unsettled(), { ...attempt, status: 'PENDING', authorization: null }, { ...attempt, status: 'PENDING', authorization: null }],
    ['a claim', () => payerPorts.claim(attempt as never), false, false],
    ['the printer list', () => listPrinters(true), [printer], [printer]],
  ] as const)('%s passes as the host wrote it', async (_name, call, answer, kept) => {
    answerWith(answer);
    await expect(call()).resolves.toEqual(kept);
  });

  it.each([
    ['an attempt whose amount is a text', () => readUnsettledPayerAttempt(), { ...attempt, amount: '25.90' }],
    ['an attempt with a status the ledger never writes', () => payerPorts.unsettled(), { ...attempt, status: 'approved' }],
    ['an attempt whose authorization has a numeric transaction', () => payerPorts.unsettled(), { ...attempt, authorization: { ...attempt.authorization, transactionId: 42 } }],
    ['an attempt as a list', () => payerPorts.unsettled(), [attempt]],
    ['a claim answered as text', () => payerPorts.claim(attempt as never), 'true'],
    ['a printer list that is one printer', () => listPrinters(true), printer],
    ['a printer without its default flag', () => listPrinters(true), [{ ...printer, isDefault: null }]],
    ['an exchange without its status', () => payerPorts.request('http://127.0.0.1:6060', '/Client/login'), { body: '{}' }],
    ['an exchange whose body is parsed JSON', () => new LocalRestTef({ endpoint: 'http://127.0.0.1:6060' }).localRequest('/health', 'GET', undefined, 3), { status: 200, body: {} }],
  ] as const)('%s is refused with the clear message', async (_name, call, answer) => {
    answerWith(answer);
    await expect(call()).rejects.toThrow(new Error('Resposta inválida do aplicativo'));
  });
});

describe('host refusals of the device ports', () => {
  it.each([
    ["the host's text", 'Fila de impressão indisponível', 'Fila de impressão indisponível'],
    ['an empty text', '', 'Não foi possível consultar as impressoras.'],
    ['no text at all', undefined, 'Não foi possível consultar as impressoras.'],
  ])('%s reaches the port as its words', async (_name, refusal, words) => {
    window.pdvHost = { invoke: async () => Promise.reject(refusal) };
    const failure: unknown = await listPrinters(true).catch((caught: unknown) => caught);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(words);
  });
});
