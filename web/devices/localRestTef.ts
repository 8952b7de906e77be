// The card terminal driven by an integrator service on this computer's
// loopback interface: a diagnosis, an authorisation and a cancellation.
// Inside the host every request goes through local_tef_request, which repeats
// the address check and admits only its allow-list; in a plain browser the
// page sends the request itself.

import { failureText } from '../api/failureText';
import { isNativeShell } from '../native/hostBridge';
import { isObject } from '../native/recordChecks';
import { isLocalTefHttpResponse } from './hostAnswers';
import { invokeDeviceCommand } from './hostCommand';
import { normalizeLocalEndpoint } from './localEndpoint';
import type { DeviceHealth, LocalTefHttpResponse, TefAuthorization, TefAuthorizationRequest, TefPort } from './ports';
import { tefHttpStatusMessage, tefNetworkErrorMessage } from './tefMessages';

/** Every exchange gets at least this long. */
const TEF_MIN_TIMEOUT_SECONDS = 3;
/** The health probe's limit: a diagnosis must answer quickly. */
const TEF_HEALTH_TIMEOUT_SECONDS = 3;
/**
 * Limit of an authorisation or cancellation when the stored value is 0 or
 * absent. A card transaction with its pinpad prompts rarely ends within a few
 * seconds; giving up early would report a failure while the integrator may
 * still complete the charge, and the cashier would charge again.
 */
export const TEF_DEFAULT_TIMEOUT_SECONDS = 45;

interface LocalRestTefOptions {
  endpoint?: string | null;
  merchantId?: string | null;
  token?: string | null;
  timeoutSeconds?: number | null;
}

function effectiveTimeoutSeconds(stored: number | null | undefined): number {
  if (stored == null || !Number.isFinite(stored) || stored <= 0) return TEF_DEFAULT_TIMEOUT_SECONDS;
  return stored;
}

export class LocalRestTef implements TefPort {
  readonly endpoint: string | null | undefined;
  readonly merchantId: string | null | undefined;
  private readonly token: string | null | undefined;
  /** As stored; 0 is read as the default at each call. */
  readonly timeoutSeconds: number;

  constructor(options: LocalRestTefOptions) {
    this.endpoint = options.endpoint;
    this.merchantId = options.merchantId;
    this.token = options.token;
    this.timeoutSeconds = options.timeoutSeconds ?? TEF_DEFAULT_TIMEOUT_SECONDS;
  }

  /** One exchange with the integrator, answered whatever its status. */
  async localRequest(
    path: string,
    method: 'GET' | 'POST',
    payload: string | undefined,
    timeoutSeconds: number,
  ): Promise<LocalTefHttpResponse> {
    if (this.endpoint == null || this.endpoint === '') throw new Error('TEF não configurado');
    const base = normalizeLocalEndpoint(this.endpoint);
    const limit = Math.max(TEF_MIN_TIMEOUT_SECONDS, Math.ceil(timeoutSeconds));
    if (isNativeShell()) {
      const args: Record<string, unknown> = { endpoint: base, path, method, timeoutSeconds: limit };
      if (this.token != null) args.token = this.token;
      if (payload !== undefined) args.payloadJson = payload;
      return invokeDeviceCommand(
        'local_tef_request',
        args,
        isLocalTefHttpResponse,
        'Falha ao executar o diagnóstico do integrador TEF',
      );
    }
    const headers: Record<string, string> = { accept: 'application/json' };
    if (payload !== undefined) headers['content-type'] = 'application/json';
    if (this.token != null && this.token !== '') headers.authorization = `Bearer ${this.token}`;
    try {
      const response = await fetch(`${base}${path}`, {
        method,
        headers,
        body: payload,
        redirect: 'error',
        cache: 'no-store',
        signal: AbortSignal.timeout(limit * 1000),
      });
      return { status: response.status, body: await response.text() };
    } catch (failure) {
      throw new Error(tefNetworkErrorMessage(failure), { cause: failure });
    }
  }

  async health(): Promise<DeviceHealth> {
    const named = { kind: 'TEF', name: 'TEF local' } as const;
    if (this.endpoint == null || this.endpoint === '') {
      return { ...named, status: 'NOT_CONFIGURED', message: 'Informe o endereço do integrador TEF.' };
    }
    try {
      const response = await this.localRequest('/health', 'GET', undefined, TEF_HEALTH_TIMEOUT_SECONDS);
      if (response.status >= 200 && response.status <= 299) {
        return {
          ...named,
          status: 'READY',
          message: 'O integrador respondeu ao diagnóstico. Nenhuma cobrança foi realizada.',
        };
      }
      return { ...named, status: 'ERROR', message: tefHttpStatusMessage(response.status) };
    } catch (failure) {
      return {
        ...named,
        status: 'DISCONNECTED',
        message: failureText(failure, 'O integrador TEF local não respondeu ao diagnóstico.'),
      };
    }
  }

  async authorize(request: TefAuthorizationRequest): Promise<TefAuthorization> {
    const body: Record<string, unknown> = {
      amount: request.amount,
      paymentMethod: request.paymentMethod,
      idempotencyKey: request.idempotencyKey,
      saleId: request.saleId,
      cardType: request.cardType,
    };
    if (this.merchantId != null) body.merchantId = this.merchantId;
    const response = await this.localRequest(
      '/transactions',
      'POST',
      JSON.stringify(body),
      effectiveTimeoutSeconds(this.timeoutSeconds),
    );
    ensureSuccessfulResponse(response);
    return authorizationOf(response.body);
  }

  async cancel(transactionId: string): Promise<void> {
    const response = await this.localRequest(
      `/transactions/${encodeURIComponent(transactionId)}/cancel`,
      'POST',
      '{}',
      effectiveTimeoutSeconds(this.timeoutSeconds),
    );
    ensureSuccessfulResponse(response);
  }

  disconnect(): Promise<void> {
    return Promise.resolve();
  }
}

const INVALID_ANSWER = 'O integrador TEF retornou uma resposta inválida';

/**
 * The authorisation in the integrator's answer to /transactions. A missing
 * transaction or code (absent, null, empty, zero or false) has its own text;
 * any other answer that is not an object whose four values are texts (a
 * numeric transactionId, a brand given as an object) is refused as invalid
 * rather than stored as the payment's reference. An optional value sent as
 * null counts as absent.
 */
function authorizationOf(body: string): TefAuthorization {
  let answer: unknown;
  try {
    answer = JSON.parse(body);
  } catch {
    throw new Error(INVALID_ANSWER);
  }
  if (answer === null || typeof answer !== 'object') throw new Error(INVALID_ANSWER);
  // A list names no transaction: it takes the missing transaction's text.
  const { transactionId, authorizationCode, acquirerDocument, cardBrand } = isObject(answer) ? answer : {};
  if (!transactionId || !authorizationCode) throw new Error('Resposta do TEF sem transação ou código de autorização');
  if (typeof transactionId !== 'string' || typeof authorizationCode !== 'string') throw new Error(INVALID_ANSWER);
  const authorization: TefAuthorization = { transactionId, authorizationCode };
  if (typeof acquirerDocument === 'string') authorization.acquirerDocument = acquirerDocument;
  else if (acquirerDocument != null) throw new Error(INVALID_ANSWER);
  if (typeof cardBrand === 'string') authorization.cardBrand = cardBrand;
  else if (cardBrand != null) throw new Error(INVALID_ANSWER);
  return authorization;
}

function ensureSuccessfulResponse(response: LocalTefHttpResponse): void {
  if (!(response.status >= 200 && response.status <= 299)) throw new Error(tefHttpStatusMessage(response.status));
}
