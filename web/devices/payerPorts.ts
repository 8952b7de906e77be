// What the Payer adapter does on the host: the guarded exchange with the
// checkout's local API and the ledger that keeps one unsettled attempt per
// computer. Replaceable as a whole, so the adapter's rules are tested without
// a host.

import { isNativeShell } from '../native/hostBridge';
import { anything, flag, isObject } from '../native/recordChecks';
import { isLocalTefHttpResponse, isUnsettledAttempt } from './hostAnswers';
import { invokeDeviceCommand } from './hostCommand';
import type { LocalTefHttpResponse, PayerAttempt } from './ports';

const PAYER_REQUEST_TIMEOUT_SECONDS = 5;
const PAYER_POLL_INTERVAL_MS = 500;

export class PayerHttpError extends Error {
  override readonly name = 'PayerHttpError';

  constructor(
    readonly status: number,
    /** True only for the checkout's "no order yet" answer of /Client/response. */
    readonly noPreviousOrder: boolean,
  ) {
    super(`Payer indisponível (HTTP ${status}). Verifique o Checkout no Windows.`);
  }
}

/** The checkout's answer when it has never received an order: exactly {request: null, statusTransaction: null}. */
export function isNoPreviousOrderBody(body: string): boolean {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return false;
  }
  if (!isObject(parsed)) return false;
  const keys = Object.keys(parsed);
  return (
    keys.length === 2 &&
    keys.includes('request') &&
    keys.includes('statusTransaction') &&
    parsed.request === null &&
    parsed.statusTransaction === null
  );
}

/** The parsed body of a 2xx answer (null for an empty body); fails for any other status or a body that is not JSON. */
export function parsePayerResponse(path: string, response: LocalTefHttpResponse): unknown {
  if (!(response.status >= 200 && response.status <= 299)) {
    const noPreviousOrder = path === '/Client/response' && response.status === 400 && isNoPreviousOrderBody(response.body);
    throw new PayerHttpError(response.status, noPreviousOrder);
  }
  if (response.body.trim() === '') return null;
  try {
    const parsed: unknown = JSON.parse(response.body);
    return parsed;
  } catch {
    throw new Error('A Payer respondeu em formato inesperado.');
  }
}

function requireNativeShell(): void {
  if (!isNativeShell()) throw new Error('A Payer requer o aplicativo TORVIN PDV para Windows.');
}

export interface PayerPorts {
  request(endpoint: string, path: string, body?: unknown): Promise<unknown>;
  unsettled(): Promise<PayerAttempt | null>;
  /** True when stored now, false when this same attempt was stored before. */
  claim(attempt: PayerAttempt): Promise<boolean>;
  finish(attempt: PayerAttempt): Promise<void>;
  complete(saleId: string, scope: string): Promise<void>;
  now(): number;
  wait(): Promise<void>;
}

const LEDGER_FALLBACK = 'Não foi possível consultar o pagamento Payer.';

export const payerPorts: PayerPorts = {
  async request(endpoint, path, body) {
    requireNativeShell();
    const response = await invokeDeviceCommand(
      'local_tef_request',
      {
        endpoint,
        path,
        method: body === undefined ? 'GET' : 'POST',
        token: null,
        payloadJson: body === undefined ? null : JSON.stringify(body),
        timeoutSeconds: PAYER_REQUEST_TIMEOUT_SECONDS,
      },
      isLocalTefHttpResponse,
      'Não foi possível consultar a Payer.',
    );
    return parsePayerResponse(path, response);
  },
  async unsettled() {
    requireNativeShell();
    return unsettledAttempt();
  },
  async claim(attempt) {
    requireNativeShell();
    return invokeDeviceCommand('payer_claim', { attempt }, flag, LEDGER_FALLBACK);
  },
  async finish(attempt) {
    await invokeDeviceCommand('payer_finish', { attempt }, anything, LEDGER_FALLBACK);
  },
  async complete(saleId, scope) {
    await invokeDeviceCommand('payer_complete', { saleId, scope }, anything, LEDGER_FALLBACK);
  },
  now: () => Date.now(),
  wait: () => new Promise((resolve) => setTimeout(resolve, PAYER_POLL_INTERVAL_MS)),
};

/** The unsettled attempt for the workspace while the configured TEF is not the Payer adapter; null outside the host. */
export async function readUnsettledPayerAttempt(): Promise<PayerAttempt | null> {
  if (!isNativeShell()) return null;
  return unsettledAttempt();
}

async function unsettledAttempt(): Promise<PayerAttempt | null> {
  return (await invokeDeviceCommand('payer_unsettled', {}, isUnsettledAttempt, LEDGER_FALLBACK)) ?? null;
}
