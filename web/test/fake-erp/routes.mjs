// @ts-check
// The fake ERP's default answers, one handler per endpoint of the client.
// Path parameters are matched per segment and percent-decoded, as a real
// router would, so a parameter holding "/" or "?" only matches when the
// client encoded it.

import { randomUUID } from 'node:crypto';
import { snapshotOf } from './seed.mjs';

const REFRESH_COOKIE = 'pdv_refresh';
const SESSION_HOURS = 8;

/**
 * @typedef {import('./fakeErp.mjs').ScriptedAnswer} Answer
 * @typedef {{ request: import('./fakeErp.mjs').RecordedRequest, params: Record<string, string>, cookies: Record<string, string> }} Call
 * @typedef {{ method: string, segments: string[], protected: boolean, handle: (call: Call) => Answer }} Route
 */

/**
 * @param {{
 *   state: ReturnType<typeof import('./seed.mjs').createSeed>,
 *   refreshCookieAttributes: string,
 *   issueTokens: (user: any) => { access: string, refresh: string },
 *   revokeRefresh: (token: string | undefined) => unknown,
 *   userOfRefresh: (token: string | undefined) => any,
 *   verdictOf: (event: any) => Record<string, unknown> | undefined,
 *   snapshotText?: () => string | null,
 *   onSyncEvent: (event: any, result: Record<string, unknown>) => void,
 * }} context
 */
export function createRoutes(context) {
  const { state } = context;
  /** @type {Route[]} */
  const table = [];

  /**
   * @param {string} route "METHOD /path/:param"
   * @param {(call: Call) => Answer} handle
   * @param {{ open?: boolean }} [options]
   */
  function on(route, handle, options = {}) {
    const [method, path] = route.split(' ');
    table.push({ method, segments: path.split('/').slice(1), protected: !options.open, handle });
  }

  const notFound = (/** @type {string} */ message) => ({ status: 404, body: { message } });
  const terminalNotFound = () => notFound('Terminal não encontrado');
  const noContent = () => ({ status: 204 });
  const json = (/** @type {unknown} */ body, status = 200) => ({ status, body });
  const findTerminal = (/** @type {string} */ id) =>
    state.businessUnits.flatMap((unit) => unit.terminals).find((terminal) => terminal.id === id);
  const findSale = (/** @type {string} */ id) => state.sales.find((sale) => sale.id === id);
  const money = (/** @type {number} */ value) => value.toFixed(2);

  /** @param {any} user @param {string} access @param {string} refresh */
  function authAnswer(user, access, refresh) {
    const { password: _password, ...publicUser } = user;
    return {
      status: 200,
      body: {
        accessToken: access,
        user: publicUser,
        sessionExpiresAt: new Date(Date.now() + SESSION_HOURS * 3600 * 1000).toISOString(),
      },
      headers: { 'set-cookie': `${REFRESH_COOKIE}=${encodeURIComponent(refresh)}; ${context.refreshCookieAttributes}` },
    };
  }

  // Health and authentication

  on('GET /health', () => json({ status: 'ok' }), { open: true });

  on(
    'POST /auth/login',
    ({ request }) => {
      const { email, password } = /** @type {any} */ (request.json ?? {});
      const user = state.users.find((candidate) => candidate.email === email && candidate.password === password);
      if (!user) return { status: 401, body: { message: 'Credenciais inválidas' } };
      const { access, refresh } = context.issueTokens(user);
      return authAnswer(user, access, refresh);
    },
    { open: true },
  );

  on(
    'POST /auth/refresh',
    ({ cookies }) => {
      const old = cookies[REFRESH_COOKIE];
      const user = context.userOfRefresh(old);
      if (!user) return { status: 401, body: { message: 'Sessão expirada' } };
      context.revokeRefresh(old);
      const { access, refresh } = context.issueTokens(user);
      return authAnswer(user, access, refresh);
    },
    { open: true },
  );

  on('POST /auth/logout', ({ cookies }) => {
    context.revokeRefresh(cookies[REFRESH_COOKIE]);
    return { status: 204, headers: { 'set-cookie': `${REFRESH_COOKIE}=; ${context.refreshCookieAttributes}; Max-Age=0` } };
  });

  // Organisation and terminals

  on('GET /companies', () => json(state.companies));
  on('GET /business-units', () => json(state.businessUnits));
  on('POST /context/select', () => noContent());

  on('POST /terminals/:terminalId/register-device', ({ params, request }) => {
    const terminal = findTerminal(params.terminalId);
    if (!terminal) return terminalNotFound();
    terminal.deviceId = /** @type {any} */ (request.json)?.deviceId ?? null;
    return noContent();
  });

  on('POST /terminals/device-reset', ({ request }) => {
    state.deviceResets.push(request.json);
    return noContent();
  });

  // Synchronisation

  on('GET /sync/bootstrap/:terminalId', ({ params }) => {
    const snapshot = snapshotOf(state, params.terminalId);
    if (!snapshot) return terminalNotFound();
    // A text given whole (a benchmark's large catalogue) goes out as it is.
    const given = context.snapshotText?.() ?? null;
    if (given !== null) return { status: 200, text: given, headers: { 'content-type': 'application/json; charset=utf-8' } };
    return json(snapshot);
  });

  on('POST /sync/events', ({ request }) => {
    const events = /** @type {any} */ (request.json)?.events;
    if (!Array.isArray(events)) return { status: 400, body: { message: ['events must be a list'] } };
    const results = events.map((event) => {
      state.sync.received.push(event);
      const result = verdictOn(event);
      context.onSyncEvent(event, result);
      return result;
    });
    return json({ results });
  });

  // A scripted verdict first; otherwise a key seen before is a duplicate and a new one is applied.
  /** @param {any} event @returns {Record<string, unknown>} */
  function verdictOn(event) {
    const scripted = context.verdictOf(event);
    if (scripted) return { eventId: event.eventId, ...scripted };
    if (state.sync.byKey.has(event.idempotencyKey)) {
      return { eventId: event.eventId, status: 'DUPLICATE', retryable: false };
    }
    const result = { eventId: event.eventId, status: 'APPLIED', retryable: false };
    state.sync.byKey.set(event.idempotencyKey, result);
    return result;
  }

  on('POST /sync/events/:eventId/reprocess', ({ params }) => {
    state.sync.reprocessed.push(params.eventId);
    return noContent();
  });

  // Point of sale: context and cash

  on('GET /pos/context/:terminalId', ({ params }) => {
    const terminal = findTerminal(params.terminalId);
    if (!terminal) return terminalNotFound();
    return json({ salesChannels: state.salesChannels, warehouses: state.warehouses, terminal });
  });

  on('GET /pos/cash-sessions/current/:terminalId', ({ params }) => {
    if (!findTerminal(params.terminalId)) return terminalNotFound();
    const open = state.cashSessions.find((session) => session.terminalId === params.terminalId && session.status === 'OPEN');
    return json(open ?? {});
  });

  on('GET /pos/cash-sessions', ({ request }) => {
    const unit = request.query.get('businessUnitId');
    return json(state.cashSessions.filter((session) => session.businessUnitId === unit));
  });

  on('POST /pos/cash-sessions/open', ({ request }) => {
    const body = /** @type {any} */ (request.json ?? {});
    const terminal = findTerminal(body.terminalId);
    if (!terminal) return terminalNotFound();
    if (state.cashSessions.some((session) => session.terminalId === body.terminalId && session.status === 'OPEN')) {
      return { status: 409, body: { message: 'Já existe um caixa aberto neste terminal' } };
    }
    const unit = state.businessUnits.find((candidate) => candidate.terminals.includes(terminal));
    const session = {
      id: randomUUID(),
      terminalId: body.terminalId,
      businessUnitId: unit?.id,
      status: 'OPEN',
      openingAmount: money(Number(body.openingAmount ?? 0)),
      openedAt: new Date().toISOString(),
      operator: { id: state.users[0].id, name: state.users[0].name },
      cashRegister: { id: `register-${body.terminalId}`, name: terminal.name, defaultWarehouseId: body.warehouseId },
      movements: /** @type {any[]} */ ([]),
    };
    state.cashSessions.push(session);
    return json(session, 201);
  });

  for (const movement of ['supply', 'withdrawal']) {
    on(`POST /pos/cash-sessions/:cashSessionId/${movement}`, ({ params, request }) => {
      const session = state.cashSessions.find((candidate) => candidate.id === params.cashSessionId);
      if (!session) return notFound('Caixa não encontrado');
      const entry = { id: randomUUID(), type: movement.toUpperCase(), ...(/** @type {any} */ (request.json) ?? {}) };
      session.movements.push(entry);
      return json(entry, 201);
    });
  }

  on('POST /pos/cash-sessions/:cashSessionId/close', ({ params, request }) => {
    const session = state.cashSessions.find((candidate) => candidate.id === params.cashSessionId);
    if (!session) return notFound('Caixa não encontrado');
    const counted = Number(/** @type {any} */ (request.json)?.countedAmount ?? 0);
    session.status = 'CLOSED';
    session.differenceAmount = money(counted - Number(session.openingAmount));
    return json(session);
  });

  on('POST /pos/cash-sessions/:cashSessionId/switch-operator', ({ params, request }) => {
    const session = state.cashSessions.find((candidate) => candidate.id === params.cashSessionId);
    if (!session) return notFound('Caixa não encontrado');
    const seller = state.sellers.find((candidate) => candidate.id === /** @type {any} */ (request.json)?.operatorId);
    if (!seller) return notFound('Operador não encontrado');
    session.operator = { id: seller.id, name: seller.name };
    return json(session);
  });

  // Catalogue, customers and sellers

  on('GET /pos/products/search', ({ request }) => {
    const query = (request.query.get('query') ?? '').toLocaleLowerCase('pt-BR');
    return json(
      state.products.filter(
        (product) =>
          product.name.toLocaleLowerCase('pt-BR').includes(query) ||
          product.sku.toLocaleLowerCase('pt-BR') === query ||
          product.barcodes.some((barcode) => barcode.code === query),
      ),
    );
  });

  on('GET /pos/customers', ({ request }) => {
    const query = (request.query.get('query') ?? '').toLocaleLowerCase('pt-BR');
    return json(state.customers.filter((customer) => customer.name.toLocaleLowerCase('pt-BR').includes(query)));
  });

  on('POST /pos/customers', ({ request }) => {
    const customer = { id: randomUUID(), creditLimits: [], user: null, ...(/** @type {any} */ (request.json) ?? {}) };
    state.customers.push(customer);
    return json(customer, 201);
  });

  on('GET /pos/sellers/:businessUnitId', () => json(state.sellers));

  // Sales

  /** @param {any} sale */
  function totals(sale) {
    let subtotal = 0;
    for (const item of sale.items) {
      const quantity = Number(item.quantity);
      const unitPrice = Number(item.unitPrice);
      item.originalTotal = money(Number(item.originalUnitPrice) * quantity);
      item.finalTotal = money(unitPrice * quantity);
      subtotal += unitPrice * quantity;
    }
    const manual = sale.discounts.reduce((/** @type {number} */ sum, /** @type {any} */ discount) => sum + Number(discount.amount), 0);
    sale.originalSubtotal = money(subtotal);
    sale.manualDiscount = money(manual);
    sale.total = money(Math.max(0, subtotal - manual));
    return sale;
  }

  /** @param {(sale: any, call: Call) => Answer | any} change */
  function withSale(change) {
    return (/** @type {Call} */ call) => {
      const sale = findSale(call.params.saleId);
      if (!sale) return notFound('Venda não encontrada');
      const result = change(sale, call);
      return result && typeof result === 'object' && 'status' in result && 'body' in result ? result : json(totals(sale));
    };
  }

  on('POST /pos/sales', ({ request }) => {
    const body = /** @type {any} */ (request.json ?? {});
    const session = state.cashSessions.find((candidate) => candidate.id === body.cashSessionId && candidate.status === 'OPEN');
    if (!session) return { status: 409, body: { message: 'Abra o caixa antes de vender' } };
    const sale = {
      id: body.id ?? randomUUID(),
      number: String(1000 + state.sales.length + 1),
      status: 'DRAFT',
      terminalId: body.terminalId,
      businessUnitId: session.businessUnitId,
      cashSessionId: body.cashSessionId,
      salesChannelId: body.salesChannelId,
      originalSubtotal: '0.00',
      promotionDiscount: '0.00',
      manualDiscount: '0.00',
      total: '0.00',
      changeAmount: '0.00',
      createdAt: new Date().toISOString(),
      sellers: /** @type {any[]} */ ([]),
      items: /** @type {any[]} */ ([]),
      discounts: /** @type {any[]} */ ([]),
      payments: /** @type {any[]} */ ([]),
    };
    state.sales.push(sale);
    return json(sale, 201);
  });

  on('GET /pos/sales', ({ request }) => {
    const unit = request.query.get('businessUnitId');
    const status = request.query.get('status');
    return json(state.sales.filter((sale) => sale.businessUnitId === unit && (!status || sale.status === status)));
  });

  on('GET /pos/sales/:saleId', withSale(() => undefined));

  on(
    'POST /pos/sales/:saleId/items',
    withSale((sale, { request }) => {
      const body = /** @type {any} */ (request.json ?? {});
      const product = state.products.find((candidate) => candidate.id === body.productId);
      if (!product) return notFound('Produto não encontrado');
      const price = body.manualUnitPrice ?? Number(product.suggestedPrice);
      sale.items.push({
        id: randomUUID(),
        productId: product.id,
        variantId: body.variantId ?? null,
        unitId: body.unitId,
        sku: product.sku,
        name: product.name,
        quantity: String(body.quantity ?? 1),
        originalUnitPrice: money(Number(product.suggestedPrice)),
        manualUnitPrice: body.manualUnitPrice === undefined ? null : money(body.manualUnitPrice),
        unitPrice: money(price),
        discountTotal: '0.00',
      });
    }),
  );

  on(
    'PATCH /pos/sales/:saleId/items/:itemId',
    withSale((sale, { params, request }) => {
      const item = sale.items.find((/** @type {any} */ candidate) => candidate.id === params.itemId);
      if (!item) return notFound('Item não encontrado');
      item.quantity = String(/** @type {any} */ (request.json)?.quantity);
    }),
  );

  on(
    'DELETE /pos/sales/:saleId/items/:itemId',
    withSale((sale, { params }) => {
      sale.items = sale.items.filter((/** @type {any} */ candidate) => candidate.id !== params.itemId);
    }),
  );

  on(
    'PATCH /pos/sales/:saleId/customer',
    withSale((sale, { request }) => {
      const id = /** @type {any} */ (request.json)?.customerId;
      if (id === undefined) delete sale.customer;
      else sale.customer = state.customers.find((customer) => customer.id === id);
    }),
  );

  on(
    'PUT /pos/sales/:saleId/sellers',
    withSale((sale, { request }) => {
      const ids = /** @type {any} */ (request.json)?.sellerIds ?? [];
      sale.sellers = state.sellers.filter((seller) => ids.includes(seller.id)).map((seller) => ({ seller }));
    }),
  );

  on(
    'POST /pos/sales/:saleId/discount-authorizations',
    withSale((_sale, { request }) => {
      const pin = /** @type {any} */ (request.json)?.pin;
      if (pin !== '12345678') return { status: 403, body: { message: 'PIN administrativo inválido' } };
      return json({ id: randomUUID() }, 201);
    }),
  );

  on(
    'POST /pos/sales/:saleId/discounts',
    withSale((sale, { request }) => {
      const body = /** @type {any} */ (request.json ?? {});
      const subtotal = Number(sale.originalSubtotal);
      const amount = body.type === 'MANUAL_PERCENTAGE' ? (subtotal * Number(body.value)) / 100 : Number(body.value);
      sale.discounts.push({
        id: randomUUID(),
        type: body.type,
        description: body.reason,
        amount: money(amount),
        authorizationId: body.authorizationId ?? null,
      });
    }),
  );

  on(
    'POST /pos/sales/:saleId/suspend',
    withSale((sale) => {
      sale.status = 'SUSPENDED';
    }),
  );
  on(
    'POST /pos/sales/:saleId/recover',
    withSale((sale) => {
      sale.status = 'DRAFT';
    }),
  );
  on(
    'POST /pos/sales/:saleId/pre-sale',
    withSale((sale) => {
      sale.status = 'PRE_SALE';
    }),
  );

  on(
    'POST /pos/sales/:saleId/finalize',
    withSale((sale, { request }) => {
      const body = /** @type {any} */ (request.json ?? {});
      const payments = Array.isArray(body.payments) ? body.payments : [];
      const paid = payments.reduce((/** @type {number} */ sum, /** @type {any} */ payment) => sum + Number(payment.amount), 0);
      totals(sale);
      if (Math.abs(paid - Number(sale.total)) > 0.009) {
        return { status: 422, body: { message: 'Pagamentos não conferem com o total da venda' } };
      }
      sale.payments = payments.map((/** @type {any} */ payment) => ({
        id: randomUUID(),
        method: payment.method,
        amount: money(Number(payment.amount)),
        reference: payment.reference ?? null,
        metadata: payment.metadata ?? null,
        changeAmount: money(Math.max(0, Number(payment.tenderedAmount ?? payment.amount) - Number(payment.amount))),
      }));
      sale.changeAmount = money(
        sale.payments.reduce((/** @type {number} */ sum, /** @type {any} */ payment) => sum + Number(payment.changeAmount), 0),
      );
      sale.status = 'FINALIZED';
      sale.finalizedAt = new Date().toISOString();
      sale.fiscalRequest = body.issueFiscal ? { requested: true, status: 'AUTHORIZED' } : { requested: false, status: 'NOT_REQUESTED' };
    }),
  );

  on(
    'POST /pos/sales/:saleId/cancel',
    withSale((sale) => {
      sale.status = 'CANCELLED';
    }),
  );

  on(
    'POST /pos/sales/:saleId/returns',
    withSale((sale, { request }) => {
      const entry = { id: randomUUID(), status: 'COMPLETED', ...(/** @type {any} */ (request.json) ?? {}) };
      sale.returns = [...(sale.returns ?? []), entry];
      return json(entry, 201);
    }),
  );

  on(
    'GET /pos/sales/:saleId/receipt',
    withSale((sale) =>
      json({
        title: `Venda ${sale.number}`,
        fiscal: false,
        cut: true,
        lines: sale.items.map((/** @type {any} */ item) => ({ text: `${item.name} ${item.quantity} x ${item.unitPrice}` })),
      }),
    ),
  );

  on(
    'GET /pos/sales/:saleId/signed-account-receipt',
    withSale((sale) => json({ title: `Conta assinada · Venda ${sale.number}`, lines: [{ text: `Total ${sale.total}` }] })),
  );

  return {
    /**
     * @param {string} method
     * @param {string} pathname
     * @returns {(Route & { params: Record<string, string> }) | undefined}
     */
    find(method, pathname) {
      const segments = pathname.split('/').slice(1);
      for (const route of table) {
        if (route.method !== method || route.segments.length !== segments.length) continue;
        /** @type {Record<string, string>} */
        const params = {};
        let matches = true;
        for (const [index, pattern] of route.segments.entries()) {
          const actual = segments[index];
          if (pattern.startsWith(':')) {
            if (actual === '') {
              matches = false;
              break;
            }
            try {
              params[pattern.slice(1)] = decodeURIComponent(actual);
            } catch {
              matches = false;
              break;
            }
          } else if (pattern !== actual) {
            matches = false;
            break;
          }
        }
        if (matches) return { ...route, params };
      }
      return undefined;
    },
  };
}
