// Card payments charged by the Payer checkout application on this computer.
// A charge must never be sent twice and an unconfirmed charge must never be
// forgotten: every order is bound to an attempt the host stores in its ledger
// before the order is sent, and a result counts only once it proves this very
// order.

import { compareDecimals, toCents, toMicros, type Cents } from '../api/decimal';
import { centsToNumber } from '../api/decimalText';
import { failureText } from '../api/failureText';
import { isObject } from '../native/recordChecks';
import { normalizeLocalEndpoint } from './localEndpoint';
import type {
  CardType,
  DeviceHealth,
  PayerAttempt,
  PayerAuthorization,
  PayerTefPort,
  TefAuthorization,
  TefAuthorizationRequest,
  TefPort,
} from './ports';
import { PayerHttpError, payerPorts, type PayerPorts } from './payerPorts';

export const PAYER_DEFAULT_ENDPOINT = 'http://127.0.0.1:6060';
export const PAYER_DEFAULT_TIMEOUT_SECONDS = 180;
const PAYER_MIN_TIMEOUT_SECONDS = 5;
const PAYER_MAX_TIMEOUT_SECONDS = 180;
const DOCUMENT_PREFIX = 'TORVIN-';

const TEXT = {
  inFlight: 'Já existe uma consulta Payer em andamento. Aguarde.',
  badRequest: 'Confira a venda e o valor do pagamento Payer.',
  loginMissing: 'Abra o Checkout Payer e faça login.',
  checkoutBusy: 'O Checkout Payer já está processando uma ordem. Conclua-a antes desta venda.',
  attemptUsed: 'Esta tentativa já foi utilizada. Reabra o pagamento para consultar ou iniciar uma nova tentativa.',
  rejected: 'Pagamento recusado pela Payer. Feche e reabra o pagamento para tentar novamente.',
  aborted: 'Pagamento interrompido na Payer. Feche e reabra o pagamento para tentar novamente.',
  notProven: 'A resposta da Payer não comprova este pagamento real. Não cobre novamente; confira a ordem no Checkout.',
  unconfirmed:
    'Resultado Payer ainda não confirmado. Não cobre novamente. Clique em Consultar pagamento Payer para verificar a mesma ordem sem reenviar.',
  otherOrigin: 'Consulte a pendência no terminal e na configuração Payer de origem.',
  refund: 'Estorne pelo Checkout Payer e concilie a venda no TORVIN. O PDV não envia estornos automáticos.',
  healthFallback: 'Não foi possível consultar a Payer.',
} as const;

/** One Payer authorize or reconciliation at a time in the whole page, across all adapters. */
let payerOperationInFlight = false;

/** A JSON number the checkout answers, in whole cents for comparison; anything that is not a finite number equals nothing. */
export function payerCents(value: unknown): number {
  return typeof value === 'number' ? (toCents(value) ?? Number.NaN) : Number.NaN;
}

/** The cents of an amount to charge: whole cents to the millionth, so binary64 noise such as 0.1 + 0.2 still charges 0.30; null otherwise. */
function chargeCents(amount: unknown): Cents | null {
  if (typeof amount !== 'number') return null;
  const micros = toMicros(amount);
  return micros !== null && micros % 10_000 === 0 ? toCents(amount) : null;
}

function asObject(value: unknown): Record<string, unknown> {
  return isObject(value) ? value : {};
}

function trimmedText(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  return trimmed === '' ? undefined : trimmed;
}

function toTefAuthorization(authorization: PayerAuthorization): TefAuthorization {
  const answer: TefAuthorization = {
    transactionId: authorization.transactionId,
    authorizationCode: authorization.authorizationCode,
  };
  if (authorization.acquirerDocument != null) answer.acquirerDocument = authorization.acquirerDocument;
  if (authorization.cardBrand != null) answer.cardBrand = authorization.cardBrand;
  return answer;
}

function sameOrder(left: PayerAttempt, right: PayerAttempt): boolean {
  return (
    left.id === right.id &&
    left.saleId === right.saleId &&
    left.scope === right.scope &&
    left.endpoint === right.endpoint &&
    compareDecimals(left.amount, right.amount) === 0 &&
    left.paymentType === right.paymentType
  );
}

interface PayerTefOptions {
  endpoint?: string | null;
  scope: string;
  timeoutSeconds?: number | null;
  ports?: PayerPorts;
}

export class PayerTef implements PayerTefPort {
  readonly endpoint: string;
  readonly scope: string;
  readonly timeoutSeconds: number;
  readonly ports: PayerPorts;

  constructor(options: PayerTefOptions) {
    this.endpoint = options.endpoint == null || options.endpoint === '' ? PAYER_DEFAULT_ENDPOINT : options.endpoint;
    this.scope = options.scope;
    this.timeoutSeconds =
      options.timeoutSeconds == null || options.timeoutSeconds === 0
        ? PAYER_DEFAULT_TIMEOUT_SECONDS
        : options.timeoutSeconds;
    this.ports = options.ports ?? payerPorts;
  }

  async health(): Promise<DeviceHealth> {
    const named = { kind: 'TEF', name: 'Checkout Payer' } as const;
    let pending: PayerAttempt | null;
    try {
      const base = normalizeLocalEndpoint(this.endpoint);
      const login = await this.ports.request(base, '/Client/login');
      if (login === false) throw new Error(TEXT.loginMissing);
      pending = await this.ports.unsettled();
    } catch (failure) {
      return { ...named, status: 'DISCONNECTED', message: failureText(failure, TEXT.healthFallback) };
    }
    if (pending == null) {
      return {
        ...named,
        status: 'READY',
        message:
          'API local respondeu. Confirme o login e a ativação Cielo no Checkout. Este diagnóstico não cobra nem valida o pinpad.',
      };
    }
    const state = pending.status === 'APPROVED' ? 'aprovado, ainda não vinculado' : 'sem resultado confirmado';
    return {
      ...named,
      status: 'ERROR',
      message: `Pagamento ${state} da venda ${pending.saleId}. Retome essa venda; não cobre novamente.`,
    };
  }

  async authorize(request: TefAuthorizationRequest): Promise<TefAuthorization> {
    if (payerOperationInFlight) throw new Error(TEXT.inFlight);
    const cents = chargeCents(request.amount);
    if (!request.saleId || this.scope === '' || !request.idempotencyKey || cents === null || cents <= 0) {
      throw new Error(TEXT.badRequest);
    }
    payerOperationInFlight = true;
    try {
      return await this.charge(request, cents);
    } finally {
      payerOperationInFlight = false;
    }
  }

  private async charge(request: TefAuthorizationRequest, cents: Cents): Promise<TefAuthorization> {
    const paymentType: CardType = request.cardType === 'CREDIT' ? 'CREDIT' : 'DEBIT';
    const attempt: PayerAttempt = {
      id: request.idempotencyKey,
      saleId: request.saleId,
      scope: this.scope,
      endpoint: normalizeLocalEndpoint(this.endpoint),
      amount: centsToNumber(cents),
      paymentType,
      status: 'PENDING',
    };

    const stored = await this.ports.unsettled();
    if (stored != null) {
      if (!sameOrder(stored, attempt)) {
        throw new Error(`Existe pagamento Payer da venda ${stored.saleId}. Retome essa venda antes de iniciar outro.`);
      }
      // The same row again: answer a stored approval, or keep waiting for the
      // order sent before; never send it a second time.
      if (stored.status === 'APPROVED' && stored.authorization != null) return toTefAuthorization(stored.authorization);
    } else {
      await this.sendNewOrder(attempt);
    }
    return this.pollForResult(attempt);
  }

  private async sendNewOrder(attempt: PayerAttempt): Promise<void> {
    const login = await this.ports.request(attempt.endpoint, '/Client/login');
    if (login === false) throw new Error(TEXT.loginMissing);

    let current: unknown;
    try {
      current = await this.ports.request(attempt.endpoint, '/Client/response');
    } catch (failure) {
      if (!(failure instanceof PayerHttpError && failure.noPreviousOrder)) throw failure;
      current = null;
    }
    if (asObject(current).statusTransaction === 'PENDING') throw new Error(TEXT.checkoutBusy);

    if (!(await this.ports.claim(attempt))) throw new Error(TEXT.attemptUsed);

    try {
      await this.ports.request(attempt.endpoint, '/Client/request', {
        command: 'PAYMENT',
        value: attempt.amount,
        paymentMethod: 'CARD',
        paymentType: attempt.paymentType,
        paymentMethodSubType: 'FULL_PAYMENT',
        documentNumber: `${DOCUMENT_PREFIX}${attempt.id}`,
      });
    } catch {
      // The order may have reached the checkout all the same; polling finds out.
    }
  }

  private async pollForResult(attempt: PayerAttempt): Promise<TefAuthorization> {
    const limitSeconds = Math.min(
      PAYER_MAX_TIMEOUT_SECONDS,
      Math.max(PAYER_MIN_TIMEOUT_SECONDS, this.timeoutSeconds),
    );
    const deadline = this.ports.now() + limitSeconds * 1000;
    while (this.ports.now() < deadline) {
      await this.ports.wait();
      let answer: unknown;
      try {
        answer = await this.ports.request(attempt.endpoint, '/Client/response');
      } catch {
        continue;
      }
      const decided = await this.acceptResponse(attempt, asObject(answer));
      if (decided == null) continue;
      if (decided.status === 'REJECTED') throw new Error(TEXT.rejected);
      if (decided.status === 'ABORTED') throw new Error(TEXT.aborted);
      if (decided.authorization != null) return toTefAuthorization(decided.authorization);
    }
    throw new Error(TEXT.unconfirmed);
  }

  /** The decision on one answer of /Client/response: the attempt as it now stands, or null when the answer decides nothing. */
  async acceptResponse(attempt: PayerAttempt, answer: Record<string, unknown>): Promise<PayerAttempt | null> {
    const echo = asObject(answer.request);
    if (
      echo.documentNumber !== `${DOCUMENT_PREFIX}${attempt.id}` ||
      echo.command !== 'PAYMENT' ||
      payerCents(echo.value) !== payerCents(attempt.amount)
    ) {
      return null;
    }
    const status = answer.statusTransaction;
    if (status === 'REJECTED' || status === 'ABORTED') {
      const settled: PayerAttempt = { ...attempt, status };
      await this.ports.finish(settled);
      return settled;
    }
    if (status !== 'APPROVED') return null;

    const transactionId = trimmedText(answer.idPayer);
    const authorizationCode = trimmedText(answer.authorizerId);
    if (
      transactionId === undefined ||
      authorizationCode === undefined ||
      answer.operationType !== 'PAYMENT' ||
      payerCents(answer.value) !== payerCents(attempt.amount) ||
      answer.paymentMethod !== 'CARD' ||
      answer.paymentType !== attempt.paymentType ||
      answer.paymentProvider === 'SIMULATOR'
    ) {
      throw new Error(TEXT.notProven);
    }
    const authorization: PayerAuthorization = { transactionId, authorizationCode };
    const acquirerDocument = trimmedText(answer.acquirerCNPJ);
    const cardBrand = trimmedText(answer.flag);
    if (acquirerDocument !== undefined) authorization.acquirerDocument = acquirerDocument;
    if (cardBrand !== undefined) authorization.cardBrand = cardBrand;
    const approved: PayerAttempt = { ...attempt, status: 'APPROVED', authorization };
    await this.ports.finish(approved);
    return approved;
  }

  cancel(transactionId: string): Promise<void> {
    void transactionId;
    return Promise.reject(new Error(TEXT.refund));
  }

  unsettled(): Promise<PayerAttempt | null> {
    return this.ports.unsettled();
  }

  async reconcilePending(): Promise<PayerAttempt | null> {
    if (payerOperationInFlight) throw new Error(TEXT.inFlight);
    payerOperationInFlight = true;
    try {
      const stored = await this.ports.unsettled();
      if (stored == null) return null;
      if (stored.scope !== this.scope || stored.endpoint !== normalizeLocalEndpoint(this.endpoint)) {
        throw new Error(TEXT.otherOrigin);
      }
      if (stored.status === 'APPROVED') return stored;
      const answer = await this.ports.request(stored.endpoint, '/Client/response');
      return (await this.acceptResponse(stored, asObject(answer))) ?? stored;
    } finally {
      payerOperationInFlight = false;
    }
  }

  completeSale(saleId: string): Promise<void> {
    return this.ports.complete(saleId, this.scope);
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}

export function isPayerTef(port: TefPort): port is PayerTef {
  return port instanceof PayerTef;
}
