// The page's only way to the central ERP's HTTP API. Adds the device's
// identity to every request, carries the operator's access token in memory
// only, rides on the ERP's session cookie to renew it, repeats a GET answered
// 304 once with a cache-buster, and renews the token once on a 401.

import type { DeviceIdentity } from '../native/types';
import { CentralApiError, INVALID_ANSWER_MESSAGE, unavailableMessage } from './centralApiError';
import type {
  AddSaleItemRequest,
  AuthResponse,
  BusinessUnit,
  CashMovementKind,
  CashMovementRequest,
  CashSession,
  CloseCashRequest,
  Company,
  CreateCustomerRequest,
  CreateSaleRequest,
  Customer,
  DeviceResetFields,
  DiscountAuthorizationRequest,
  OpenCashRequest,
  PaymentInput,
  PosContext,
  PrintDocument,
  Product,
  RegisterDeviceRequest,
  Sale,
  SaleDiscountRequest,
  SaleReturnFields,
  Seller,
} from './records';
import type { Decimal } from './decimal';
import { syncEventsRequest, type SyncEventsResponse, type SyncSnapshot } from './syncRecords';
import type { SyncEvent } from '../native/types';

export const DEVICE_NAME_HEADER = 'TORVIN PDV Desktop';
export const CLIENT_TYPE_HEADER = 'pdv-desktop';
const HEALTH_TIMEOUT_MS = 3000;
const AUTH_PATHS = new Set(['/auth/login', '/auth/refresh']);

export interface RequestInit {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  cache?: RequestCache;
}

/** A path parameter, percent-encoded so that it cannot change the path. */
function segment(value: string): string {
  return encodeURIComponent(value);
}

function listOrEmpty<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

function newKey(): string {
  return crypto.randomUUID();
}

function messageOf(body: unknown, status: number): string {
  if (body !== null && typeof body === 'object' && !Array.isArray(body)) {
    const member = (body as { message?: unknown }).message;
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
    const answer = await this.request<AuthResponse>('/auth/login', {
      method: 'POST',
      body: JSON.stringify({ email, password }),
    });
    this.accessToken = answer?.accessToken ?? undefined;
    return answer as AuthResponse;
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
      const answer = await this.request<AuthResponse>('/auth/refresh', { method: 'POST', body: '{}' }, false);
      this.accessToken = answer?.accessToken ?? undefined;
      return answer as AuthResponse;
    } catch (error) {
      this.accessToken = undefined;
      throw error;
    }
  }

  /** The token is forgotten whatever the ERP answers: a signed-out operator's token must not outlive the logout. */
  async logout(): Promise<void> {
    if (!this.authenticated) return;
    try {
      await this.request('/auth/logout', { method: 'POST' });
    } finally {
      this.accessToken = undefined;
    }
  }

  // The request pipeline

  async request<T = unknown>(path: string, init: RequestInit = {}, retry = true): Promise<T | null> {
    const method = (init.method ?? 'GET').toUpperCase();
    const headers: Record<string, string> = { ...(init.headers ?? {}) };
    headers['content-type'] = 'application/json';
    headers['x-device-id'] = this.device.deviceId;
    headers['x-device-name'] = DEVICE_NAME_HEADER;
    headers['x-client-type'] = CLIENT_TYPE_HEADER;
    if (method === 'GET') headers['cache-control'] = 'no-cache';
    if (this.authenticated) headers['authorization'] = `Bearer ${this.accessToken}`;

    const fetchInit: globalThis.RequestInit = { method, headers, credentials: 'include' };
    if (init.body !== undefined) fetchInit.body = init.body;
    const cache = init.cache ?? (method === 'GET' ? 'no-store' : undefined);
    if (cache !== undefined) fetchInit.cache = cache;

    let response = await fetch(this.baseUrl + path, fetchInit);
    if (method === 'GET' && response.status === 304) {
      await discardBody(response);
      const buster = `${path.includes('?') ? '&' : '?'}_pdvRefresh=${Date.now()}`;
      response = await fetch(this.baseUrl + path + buster, { ...fetchInit, cache: 'reload' });
    }

    if (response.status === 401 && retry && !AUTH_PATHS.has(path)) {
      await discardBody(response);
      await this.refresh();
      return this.request<T>(path, init, false);
    }

    const ok = response.status >= 200 && response.status <= 299;
    const text = await response.text();
    let body: unknown = undefined;
    if (text !== '') {
      try {
        body = JSON.parse(text);
      } catch {
        if (ok) throw new Error(INVALID_ANSWER_MESSAGE);
        body = undefined;
      }
    }
    if (ok) return (body ?? null) as T | null;

    if (response.status === 401) this.accessToken = undefined;
    throw new CentralApiError(messageOf(body, response.status), response.status, path);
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
    return (await this.request<Company[]>('/companies')) ?? [];
  }

  async businessUnits(): Promise<BusinessUnit[]> {
    return (await this.request<BusinessUnit[]>('/business-units')) ?? [];
  }

  async selectContext(companyId: string, businessUnitId: string): Promise<void> {
    await this.post('/context/select', { companyId, businessUnitId });
  }

  async registerTerminal(terminalId: string, appVersion: string): Promise<void> {
    const body: RegisterDeviceRequest = {
      deviceId: this.device.deviceId,
      installationId: this.device.installationId,
      deviceName: typeof navigator !== 'undefined' ? navigator.userAgent : '',
      appVersion,
    };
    await this.post(`/terminals/${segment(terminalId)}/register-device`, body);
  }

  async authorizeDeviceReset(fields: DeviceResetFields): Promise<void> {
    await this.post('/terminals/device-reset', { deviceId: this.device.deviceId, ...fields });
  }

  // Synchronisation

  async syncBootstrap(terminalId: string): Promise<SyncSnapshot> {
    return (await this.request<SyncSnapshot>(`/sync/bootstrap/${segment(terminalId)}`)) as SyncSnapshot;
  }

  async syncEvents(events: readonly SyncEvent[]): Promise<SyncEventsResponse> {
    return (await this.post<SyncEventsResponse>('/sync/events', syncEventsRequest(events))) as SyncEventsResponse;
  }

  async authorizeSyncReprocess(eventId: string): Promise<void> {
    await this.post(`/sync/events/${segment(eventId)}/reprocess`, {});
  }

  // Point of sale: context and cash

  async posContext(terminalId: string): Promise<PosContext> {
    return (await this.request<PosContext>(`/pos/context/${segment(terminalId)}`)) as PosContext;
  }

  /** The open cash session, or null when the answer names none. */
  async currentCash(terminalId: string): Promise<CashSession | null> {
    const answer = await this.request<CashSession>(`/pos/cash-sessions/current/${segment(terminalId)}`);
    return answer !== null && typeof answer === 'object' && answer.id ? answer : null;
  }

  async cashHistory(businessUnitId: string): Promise<CashSession[]> {
    return listOrEmpty(await this.request(`/pos/cash-sessions?businessUnitId=${segment(businessUnitId)}`));
  }

  async openCash(request: OpenCashRequest): Promise<CashSession> {
    return (await this.post<CashSession>('/pos/cash-sessions/open', request)) as CashSession;
  }

  async cashMovement(cashSessionId: string, movement: CashMovementKind, request: CashMovementRequest): Promise<unknown> {
    return this.post(`/pos/cash-sessions/${segment(cashSessionId)}/${segment(movement)}`, request);
  }

  /** Answers the session's difference between counted and expected cash. */
  async closeCash(cashSessionId: string, request: CloseCashRequest): Promise<Decimal | undefined> {
    const answer = await this.post<{ differenceAmount?: Decimal }>(
      `/pos/cash-sessions/${segment(cashSessionId)}/close`,
      request,
    );
    return answer?.differenceAmount ?? undefined;
  }

  async switchCashOperator(cashSessionId: string, operatorId: string, reason: string): Promise<unknown> {
    return this.post(`/pos/cash-sessions/${segment(cashSessionId)}/switch-operator`, { operatorId, reason });
  }

  // Catalogue, customers and sellers

  async searchPosProducts(query: string, businessUnitId: string): Promise<Product[]> {
    return (
      (await this.request<Product[]>(
        `/pos/products/search?query=${encodeURIComponent(query)}&businessUnitId=${segment(businessUnitId)}`,
      )) ?? []
    );
  }

  async posCustomers(query = ''): Promise<Customer[]> {
    return listOrEmpty(await this.request(`/pos/customers?query=${encodeURIComponent(query)}`));
  }

  async createPosCustomer(request: CreateCustomerRequest): Promise<Customer> {
    return (await this.post<Customer>('/pos/customers', request)) as Customer;
  }

  async posSellers(businessUnitId: string): Promise<Seller[]> {
    return listOrEmpty(await this.request(`/pos/sellers/${segment(businessUnitId)}`));
  }

  // Sales

  async createSale(request: CreateSaleRequest): Promise<Sale> {
    return (await this.post<Sale>('/pos/sales', request)) as Sale;
  }

  async sale(saleId: string): Promise<Sale> {
    return (await this.request<Sale>(`/pos/sales/${segment(saleId)}`)) as Sale;
  }

  async sales(businessUnitId: string, status?: string): Promise<Sale[]> {
    let path = `/pos/sales?businessUnitId=${segment(businessUnitId)}`;
    if (status) path += `&status=${segment(status)}`;
    return listOrEmpty(await this.request(path));
  }

  async addSaleItem(saleId: string, request: AddSaleItemRequest): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/items`, request)) as Sale;
  }

  async updateSaleItem(saleId: string, itemId: string, quantity: number): Promise<Sale> {
    return (await this.send<Sale>('PATCH', `/pos/sales/${segment(saleId)}/items/${segment(itemId)}`, {
      quantity,
    })) as Sale;
  }

  async removeSaleItem(saleId: string, itemId: string): Promise<Sale> {
    return (await this.request<Sale>(`/pos/sales/${segment(saleId)}/items/${segment(itemId)}`, {
      method: 'DELETE',
    })) as Sale;
  }

  /** Without a customer id the sale's customer is removed. */
  async identifySaleCustomer(saleId: string, customerId?: string | null): Promise<Sale> {
    const body = customerId ? { customerId } : {};
    return (await this.send<Sale>('PATCH', `/pos/sales/${segment(saleId)}/customer`, body)) as Sale;
  }

  async identifySaleSellers(saleId: string, sellerIds: string[]): Promise<Sale> {
    return (await this.send<Sale>('PUT', `/pos/sales/${segment(saleId)}/sellers`, { sellerIds })) as Sale;
  }

  async applySaleDiscount(saleId: string, request: SaleDiscountRequest): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/discounts`, request)) as Sale;
  }

  /** Answers the id of the manager's authorisation. */
  async authorizeSaleDiscount(saleId: string, request: DiscountAuthorizationRequest): Promise<string | undefined> {
    const answer = await this.post<{ id?: string }>(
      `/pos/sales/${segment(saleId)}/discount-authorizations`,
      request,
    );
    return answer?.id ?? undefined;
  }

  async suspendSale(saleId: string, reason?: string | null): Promise<unknown> {
    return this.post(`/pos/sales/${segment(saleId)}/suspend`, reason ? { reason } : {});
  }

  async recoverSale(saleId: string): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/recover`, {})) as Sale;
  }

  async markPreSale(saleId: string): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/pre-sale`, {})) as Sale;
  }

  async finalizeSale(saleId: string, payments: PaymentInput[], issueFiscal = false): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/finalize`, {
      idempotencyKey: newKey(),
      payments,
      issueFiscal,
    })) as Sale;
  }

  async cancelSale(saleId: string, reason: string): Promise<Sale> {
    return (await this.post<Sale>(`/pos/sales/${segment(saleId)}/cancel`, {
      reason,
      idempotencyKey: newKey(),
    })) as Sale;
  }

  async createSaleReturn(saleId: string, request: SaleReturnFields): Promise<unknown> {
    return this.post(`/pos/sales/${segment(saleId)}/returns`, { ...request, idempotencyKey: newKey() });
  }

  async saleReceipt(saleId: string): Promise<PrintDocument> {
    return (await this.request<PrintDocument>(`/pos/sales/${segment(saleId)}/receipt`)) as PrintDocument;
  }

  async signedAccountReceipt(saleId: string): Promise<PrintDocument> {
    return (await this.request<PrintDocument>(
      `/pos/sales/${segment(saleId)}/signed-account-receipt`,
    )) as PrintDocument;
  }

  private post<T = unknown>(path: string, body: unknown): Promise<T | null> {
    return this.send<T>('POST', path, body);
  }

  private send<T = unknown>(method: string, path: string, body: unknown): Promise<T | null> {
    return this.request<T>(path, { method, body: JSON.stringify(body) });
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
