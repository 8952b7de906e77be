// The page's only way to the central ERP's HTTP API. Adds the device's
// identity to every request, carries the operator's access token in memory
// only, rides on the ERP's session cookie to renew it, repeats a GET answered
// 304 once with a cache-buster, and renews the token once on a 401.

import { bodyTextOf } from './bodyText';
import type { DeviceIdentity } from '../native/types';
import { CentralApiError, INVALID_ANSWER_MESSAGE, unavailableMessage } from './centralApiError';
import type {
  AddSaleItemRequest,
  AuthResponse,
  BusinessUnit,
  CancelAnswer,
  CashMovementKind,
  CashMovementRequest,
  CashSession,
  CloseCashRequest,
  Company,
  CreateCustomerRequest,
  CreateSaleRequest,
  Customer,
  DeviceResetFields,
  DeviceResetRequest,
  DiscountAuthorizationRequest,
  FinalizeSaleRequest,
  OpenCashRequest,
  PaymentInput,
  PosContext,
  PrintDocument,
  Product,
  RegisterDeviceRequest,
  Sale,
  SaleDiscountRequest,
  SaleReturnFields,
  SaleReturnRequest,
  Seller,
  SignInRequest,
} from './records';
import type { Decimal } from './decimal';
import { anything, isObject, listOf, type Check } from './recordChecks';
import {
  isAuthorizationAnswer,
  isAuthResponse,
  isBusinessUnit,
  isCancelAnswer,
  isCashSession,
  isClosingAnswer,
  isCompany,
  isCustomer,
  isPosContext,
  isPrintDocument,
  isProduct,
  isSale,
  isSeller,
  isSyncEventsResponse,
} from './recordShapes';
import { syncEventsRequest, type SyncEventsResponse } from './syncRecords';
import type { SyncEvent } from '../native/types';

const DEVICE_NAME_HEADER = 'TORVIN PDV Desktop';
const CLIENT_TYPE_HEADER = 'pdv-desktop';
const HEALTH_TIMEOUT_MS = 3000;
const AUTH_PATHS = new Set(['/auth/login', '/auth/refresh']);

/** What a request is made with: the page's fetch options. */
type FetchInit = globalThis.RequestInit;

/**
 * One request's answer as its fetcher took it: a successful (2xx) answer's
 * body in the fetcher's own form (null when empty), or any other answer's
 * status and body text, for the pipeline's repeat, renewal and messages.
 */
export type FetchedAnswer<B> = { status: number; body: B | null } | { status: number; text: string };

/** Makes one request of the pipeline. */
type AnswerFetcher<B> = (url: string, init: FetchInit) => Promise<FetchedAnswer<B>>;

/** The page's own fetch: a body read as text on the page, a piece at a time. */
const fetchBodyText: AnswerFetcher<string> = async (url, init) => {
  const response = await fetch(url, init);
  if (response.status === 304) {
    await discardBody(response);
    return { status: 304, text: '' };
  }
  const text = await bodyTextOf(response);
  if (response.status >= 200 && response.status <= 299) return { status: response.status, body: text === '' ? null : text };
  return { status: response.status, text };
};

interface RequestInit {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  cache?: RequestCache;
}

/** A path parameter, percent-encoded so that it cannot change the path. */
function segment(value: string): string {
  return encodeURIComponent(value);
}

/** The answer that is no JSON, or not the record the call answers with. */
function invalidAnswer(): Error {
  return new Error(INVALID_ANSWER_MESSAGE);
}

/**
 * A list answer whose entries pass the check. An answer that is no list (an
 * empty answer, null, an object) counts as an empty list: these are searches
 * and listings, whose screens show nothing listed rather than stop on a
 * failure; a list holding an entry that fails its check is refused.
 */
function listOrEmpty<T>(answer: unknown, entry: Check<T>): T[] {
  if (!Array.isArray(answer)) return [];
  const list: unknown[] = answer;
  if (!list.every((value) => entry(value))) throw invalidAnswer();
  return list;
}

/**
 * The record of a call whose answer a flow cannot go on without: an empty
 * answer (204, or 200 without a body) fails with INVALID_ANSWER_MESSAGE, as
 * a malformed one does. The client's methods answer null for an empty answer;
 * a flow that can do without the record tests for null itself.
 */
export function requireRecord<T>(answer: T | null): T {
  if (answer === null) throw invalidAnswer();
  return answer;
}

function newKey(): string {
  return crypto.randomUUID();
}

function messageOf(body: unknown, status: number): string {
  if (isObject(body)) {
    const member = body.message;
    if (Array.isArray(member)) return member.join(', ');
    // eslint-disable-next-line @typescript-eslint/no-base-to-string -- the ERP's message is shown as it converts, whatever its type
    if (member !== undefined && member !== null) return String(member);
  }
  return unavailableMessage(status);
}

export class CentralApiClient {
  baseUrl: string;
  readonly device: DeviceIdentity;
  private accessToken: string | undefined;
  private refreshInFlight: Promise<AuthResponse> | undefined;

  constructor(baseUrl: string, device: DeviceIdentity) {
    this.baseUrl = baseUrl;
    this.device = device;
  }

  /** A token is only ever sent to the server that issued it: a new address drops it. */
  setBaseUrl(url: string): void {
    const next = url.endsWith('/') ? url.slice(0, -1) : url;
    if (next !== this.baseUrl) this.accessToken = undefined;
    this.baseUrl = next;
  }

  /** Forgets the access token, so the next request renews from the session cookie first. */
  forgetAccessToken(): void {
    this.accessToken = undefined;
  }

  get authenticated(): boolean {
    return this.accessToken !== undefined && this.accessToken !== '';
  }

  // Authentication

  async login(email: string, password: string): Promise<AuthResponse> {
    const answer = await this.request(
      '/auth/login',
      { method: 'POST', body: JSON.stringify({ email, password } satisfies SignInRequest) },
      isAuthResponse,
    );
    this.accessToken = answer?.accessToken ?? undefined;
    return requireRecord(answer);
  }

  /** One renewal at a time: callers that ask meanwhile share the one under way. */
  refresh(): Promise<AuthResponse> {
    if (this.refreshInFlight === undefined) {
      const renewal = this.performRefresh();
      this.refreshInFlight = renewal;
      const clear = () => {
        if (this.refreshInFlight === renewal) this.refreshInFlight = undefined;
      };
      renewal.then(clear, clear);
    }
    return this.refreshInFlight;
  }

  async performRefresh(): Promise<AuthResponse> {
    try {
      const answer = await this.request('/auth/refresh', { method: 'POST', body: '{}' }, isAuthResponse, false);
      this.accessToken = answer?.accessToken ?? undefined;
      return requireRecord(answer);
    } catch (error) {
      this.accessToken = undefined;
      throw error;
    }
  }

  /** The token is forgotten whatever the ERP answers: a signed-out operator's token must not outlive the logout. */
  async logout(): Promise<void> {
    if (!this.authenticated) return;
    try {
      await this.request('/auth/logout', { method: 'POST' }, anything);
    } finally {
      this.accessToken = undefined;
    }
  }

  // The request pipeline

  /**
   * The answer's JSON when it passes the check, null for an empty answer. A
   * successful answer that is no JSON, or that fails the check, fails with
   * INVALID_ANSWER_MESSAGE, so the operator reads that instead of a screen
   * drawn from a malformed record.
   */
  async request<T>(path: string, init: RequestInit, check: Check<T>, retry = true): Promise<T | null> {
    const bodyText = await this.exchange(path, init, retry);
    if (bodyText === null) return null;
    let body: unknown;
    try {
      body = JSON.parse(bodyText);
    } catch {
      throw invalidAnswer();
    }
    if (body === null) return null;
    if (!check(body)) throw invalidAnswer();
    return body;
  }

  /** The request pipeline up to a successful answer's body text (null when empty); any other answer fails with its message. */
  private async exchange(path: string, init: RequestInit, retry: boolean): Promise<string | null> {
    return this.exchangeWith(path, init, retry, fetchBodyText);
  }

  /**
   * The request pipeline, its requests made by `fetcher`: the headers, the
   * 304 repeat, the renewal on a 401 and the failure texts are the same
   * whoever fetches, and a successful answer's body is what the fetcher made
   * of it (null for an empty body).
   */
  private async exchangeWith<B>(path: string, init: RequestInit, retry: boolean, fetcher: AnswerFetcher<B>): Promise<B | null> {
    const method = (init.method ?? 'GET').toUpperCase();
    const headers: Record<string, string> = { ...(init.headers ?? {}) };
    headers['content-type'] = 'application/json';
    headers['x-device-id'] = this.device.deviceId;
    headers['x-device-name'] = DEVICE_NAME_HEADER;
    headers['x-client-type'] = CLIENT_TYPE_HEADER;
    if (method === 'GET') headers['cache-control'] = 'no-cache';
    if (this.authenticated) headers['authorization'] = `Bearer ${this.accessToken}`;

    const fetchInit: FetchInit = { method, headers, credentials: 'include' };
    if (init.body !== undefined) fetchInit.body = init.body;
    const cache = init.cache ?? (method === 'GET' ? 'no-store' : undefined);
    if (cache !== undefined) fetchInit.cache = cache;

    let answer = await fetcher(this.baseUrl + path, fetchInit);
    if (method === 'GET' && answer.status === 304) {
      const buster = `${path.includes('?') ? '&' : '?'}_pdvRefresh=${Date.now()}`;
      answer = await fetcher(this.baseUrl + path + buster, { ...fetchInit, cache: 'reload' });
    }

    if (answer.status === 401 && retry && !AUTH_PATHS.has(path)) {
      await this.refresh();
      return this.exchangeWith(path, init, false, fetcher);
    }

    if ('body' in answer) return answer.body;

    let body: unknown = undefined;
    if (answer.text !== '') {
      try {
        body = JSON.parse(answer.text);
      } catch {
        body = undefined;
      }
    }
    if (answer.status === 401) this.accessToken = undefined;
    throw new CentralApiError(messageOf(body, answer.status), answer.status, path);
  }

  /** Whether the ERP answers its health address with 2xx within 3 s. Never fails. */
  async health(): Promise<boolean> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), HEALTH_TIMEOUT_MS);
    try {
      const response = await fetch(`${this.baseUrl}/health`, { signal: controller.signal });
      await discardBody(response);
      return response.status >= 200 && response.status <= 299;
    } catch {
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  // Organisation and terminal

  async companies(): Promise<Company[]> {
    return (await this.get('/companies', listOf(isCompany))) ?? [];
  }

  async businessUnits(): Promise<BusinessUnit[]> {
    return (await this.get('/business-units', listOf(isBusinessUnit))) ?? [];
  }

  async selectContext(companyId: string, businessUnitId: string): Promise<void> {
    await this.post('/context/select', { companyId, businessUnitId }, anything);
  }

  async registerTerminal(terminalId: string, appVersion: string): Promise<void> {
    const body: RegisterDeviceRequest = {
      deviceId: this.device.deviceId,
      installationId: this.device.installationId,
      deviceName: typeof navigator !== 'undefined' ? navigator.userAgent : '',
      appVersion,
    };
    await this.post(`/terminals/${segment(terminalId)}/register-device`, body, anything);
  }

  async authorizeDeviceReset(fields: DeviceResetFields): Promise<void> {
    const body: DeviceResetRequest = { deviceId: this.device.deviceId, ...fields };
    await this.post('/terminals/device-reset', body, anything);
  }

  // Synchronisation

  /**
   * The terminal's offline snapshot, fetched by `fetcher`, which keeps the
   * body: the offline catalogue's worker reads and checks it there, off the
   * page's main thread (null for an empty answer).
   */
  async syncBootstrap<B>(terminalId: string, fetcher: AnswerFetcher<B>): Promise<B | null> {
    return this.exchangeWith(`/sync/bootstrap/${segment(terminalId)}`, {}, true, fetcher);
  }

  /** The ERP's verdicts; null for an empty answer, which the engine counts as a failed push like one without results. */
  async syncEvents(events: readonly SyncEvent[]): Promise<SyncEventsResponse | null> {
    return this.post('/sync/events', syncEventsRequest(events), isSyncEventsResponse);
  }

  async authorizeSyncReprocess(eventId: string): Promise<void> {
    await this.post(`/sync/events/${segment(eventId)}/reprocess`, {}, anything);
  }

  // Point of sale: context and cash

  async posContext(terminalId: string): Promise<PosContext | null> {
    return this.get(`/pos/context/${segment(terminalId)}`, isPosContext);
  }

  /** The open cash session, or null when the answer names none. */
  async currentCash(terminalId: string): Promise<CashSession | null> {
    const answer = await this.get(`/pos/cash-sessions/current/${segment(terminalId)}`, anything);
    if (!isObject(answer) || !answer.id) return null;
    if (!isCashSession(answer)) throw invalidAnswer();
    return answer;
  }

  async cashHistory(businessUnitId: string): Promise<CashSession[]> {
    return listOrEmpty(await this.get(`/pos/cash-sessions?businessUnitId=${segment(businessUnitId)}`, anything), isCashSession);
  }

  async openCash(request: OpenCashRequest): Promise<CashSession | null> {
    return this.post('/pos/cash-sessions/open', request, isCashSession);
  }

  async cashMovement(cashSessionId: string, movement: CashMovementKind, request: CashMovementRequest): Promise<unknown> {
    return this.post(`/pos/cash-sessions/${segment(cashSessionId)}/${segment(movement)}`, request, anything);
  }

  /** Answers the session's difference between counted and expected cash. */
  async closeCash(cashSessionId: string, request: CloseCashRequest): Promise<Decimal | undefined> {
    const answer = await this.post(`/pos/cash-sessions/${segment(cashSessionId)}/close`, request, isClosingAnswer);
    return answer?.differenceAmount ?? undefined;
  }

  async switchCashOperator(cashSessionId: string, operatorId: string, reason: string): Promise<unknown> {
    return this.post(`/pos/cash-sessions/${segment(cashSessionId)}/switch-operator`, { operatorId, reason }, anything);
  }

  // Catalogue, customers and sellers

  async searchPosProducts(query: string, businessUnitId: string): Promise<Product[]> {
    return listOrEmpty(
      await this.get(
        `/pos/products/search?query=${encodeURIComponent(query)}&businessUnitId=${segment(businessUnitId)}`,
        anything,
      ),
      isProduct,
    );
  }

  async posCustomers(query = ''): Promise<Customer[]> {
    return listOrEmpty(await this.get(`/pos/customers?query=${encodeURIComponent(query)}`, anything), isCustomer);
  }

  async createPosCustomer(request: CreateCustomerRequest): Promise<Customer | null> {
    return this.post('/pos/customers', request, isCustomer);
  }

  async posSellers(businessUnitId: string): Promise<Seller[]> {
    return listOrEmpty(await this.get(`/pos/sellers/${segment(businessUnitId)}`, anything), isSeller);
  }

  // Sales

  async createSale(request: CreateSaleRequest): Promise<Sale | null> {
    return this.post('/pos/sales', request, isSale);
  }

  async sale(saleId: string): Promise<Sale | null> {
    return this.get(`/pos/sales/${segment(saleId)}`, isSale);
  }

  async sales(businessUnitId: string, status?: string): Promise<Sale[]> {
    let path = `/pos/sales?businessUnitId=${segment(businessUnitId)}`;
    if (status) path += `&status=${segment(status)}`;
    return listOrEmpty(await this.get(path, anything), isSale);
  }

  async addSaleItem(saleId: string, request: AddSaleItemRequest): Promise<Sale | null> {
    return this.post(`/pos/sales/${segment(saleId)}/items`, request, isSale);
  }

  async updateSaleItem(saleId: string, itemId: string, quantity: number): Promise<Sale | null> {
    return this.send('PATCH', `/pos/sales/${segment(saleId)}/items/${segment(itemId)}`, { quantity }, isSale);
  }

  async removeSaleItem(saleId: string, itemId: string): Promise<Sale | null> {
    return this.request(`/pos/sales/${segment(saleId)}/items/${segment(itemId)}`, { method: 'DELETE' }, isSale);
  }

  /** Without a customer id the sale's customer is removed. */
  async identifySaleCustomer(saleId: string, customerId?: string | null): Promise<Sale | null> {
    const body = customerId ? { customerId } : {};
    return this.send('PATCH', `/pos/sales/${segment(saleId)}/customer`, body, isSale);
  }

  async identifySaleSellers(saleId: string, sellerIds: string[]): Promise<Sale | null> {
    return this.send('PUT', `/pos/sales/${segment(saleId)}/sellers`, { sellerIds }, isSale);
  }

  async applySaleDiscount(saleId: string, request: SaleDiscountRequest): Promise<Sale | null> {
    return this.post(`/pos/sales/${segment(saleId)}/discounts`, request, isSale);
  }

  /** Answers the id of the manager's authorisation. */
  async authorizeSaleDiscount(saleId: string, request: DiscountAuthorizationRequest): Promise<string | undefined> {
    const answer = await this.post(`/pos/sales/${segment(saleId)}/discount-authorizations`, request, isAuthorizationAnswer);
    return answer?.id ?? undefined;
  }

  async suspendSale(saleId: string, reason?: string | null): Promise<unknown> {
    return this.post(`/pos/sales/${segment(saleId)}/suspend`, reason ? { reason } : {}, anything);
  }

  async recoverSale(saleId: string): Promise<Sale | null> {
    return this.post(`/pos/sales/${segment(saleId)}/recover`, {}, isSale);
  }

  async markPreSale(saleId: string): Promise<Sale | null> {
    return this.post(`/pos/sales/${segment(saleId)}/pre-sale`, {}, isSale);
  }

  async finalizeSale(saleId: string, payments: PaymentInput[], issueFiscal = false): Promise<Sale | null> {
    const body: FinalizeSaleRequest = { idempotencyKey: newKey(), payments, issueFiscal };
    return this.post(`/pos/sales/${segment(saleId)}/finalize`, body, isSale);
  }

  /** The page reads only the cancelled sale's id from the answer, and goes on without one. */
  async cancelSale(saleId: string, reason: string): Promise<CancelAnswer | null> {
    const body = { reason, idempotencyKey: newKey() };
    return this.post(`/pos/sales/${segment(saleId)}/cancel`, body, isCancelAnswer);
  }

  async createSaleReturn(saleId: string, request: SaleReturnFields): Promise<unknown> {
    const body: SaleReturnRequest = { ...request, idempotencyKey: newKey() };
    return this.post(`/pos/sales/${segment(saleId)}/returns`, body, anything);
  }

  async saleReceipt(saleId: string): Promise<PrintDocument | null> {
    return this.get(`/pos/sales/${segment(saleId)}/receipt`, isPrintDocument);
  }

  async signedAccountReceipt(saleId: string): Promise<PrintDocument | null> {
    return this.get(`/pos/sales/${segment(saleId)}/signed-account-receipt`, isPrintDocument);
  }

  private get<T>(path: string, check: Check<T>): Promise<T | null> {
    return this.request(path, {}, check);
  }

  private post<T>(path: string, body: unknown, check: Check<T>): Promise<T | null> {
    return this.send('POST', path, body, check);
  }

  private send<T>(method: string, path: string, body: unknown, check: Check<T>): Promise<T | null> {
    return this.request(path, { method, body: JSON.stringify(body) }, check);
  }
}

/** Frees the connection of an answer whose body is not read. */
async function discardBody(response: Response): Promise<void> {
  try {
    await response.body?.cancel();
  } catch {
    // nothing to free
  }
}
