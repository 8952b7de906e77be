// @ts-check
// A stand-in for the Payer checkout's local API on 127.0.0.1:
// GET /Client/login, GET /Client/response, POST /Client/request. It holds one
// current order; a test signs the operator in or out and decides the order
// (approve, reject, abort) or sets the response body outright, e.g. an echo
// of another order.

import { startScriptedServer } from './scriptedServer.mjs';

/**
 * @typedef {object} PayerOrder
 * @property {string} command
 * @property {number} value
 * @property {string} paymentMethod
 * @property {string} paymentType
 * @property {string} paymentMethodSubType
 * @property {string} documentNumber
 */

/**
 * @typedef {import('./scriptedServer.mjs').ScriptedServer & {
 *   orders: PayerOrder[],
 *   setLoggedIn: (value: unknown) => void,
 *   approve: (overrides?: Record<string, unknown>) => void,
 *   reject: () => void,
 *   abort: () => void,
 *   setResponse: (body: unknown) => void,
 *   current: () => Record<string, unknown> | null,
 * }} FakePayer
 */

/**
 * @param {{ port?: number }} [options]
 * @returns {Promise<FakePayer>}
 */
export async function startFakePayer(options = {}) {
  /** @type {PayerOrder[]} */
  const orders = [];
  /** @type {unknown} */
  let loggedIn = true;
  /** @type {Record<string, unknown> | null} the answer of /Client/response; null: no order yet */
  let response = null;

  const server = await startScriptedServer((request) => {
    if (request.method === 'GET' && request.pathname === '/Client/login') return { body: loggedIn };
    if (request.method === 'GET' && request.pathname === '/Client/response') {
      if (response === null) return { status: 400, body: { request: null, statusTransaction: null } };
      return { body: response };
    }
    if (request.method === 'POST' && request.pathname === '/Client/request') {
      const order = /** @type {PayerOrder} */ (request.json);
      orders.push(order);
      response = { request: { ...order }, statusTransaction: 'PENDING' };
      return { body: { accepted: true } };
    }
    return { status: 404, body: { error: 'not found' } };
  }, options);

  /** @param {string} status @param {Record<string, unknown>} [fields] */
  const decide = (status, fields = {}) => {
    if (response === null) throw new Error('the fake checkout holds no order');
    const order = /** @type {PayerOrder} */ (response.request);
    response = { ...response, statusTransaction: status, value: order.value, ...fields };
  };

  return Object.assign(server, {
    orders,
    setLoggedIn(/** @type {unknown} */ value) {
      loggedIn = value;
    },
    approve(overrides = {}) {
      const order = /** @type {PayerOrder} */ (response?.request ?? {});
      decide('APPROVED', {
        idPayer: ' PAYER-4471 ',
        authorizerId: '998877',
        operationType: 'PAYMENT',
        paymentMethod: 'CARD',
        paymentType: order.paymentType,
        paymentProvider: 'CIELO',
        acquirerCNPJ: '01027058000191',
        flag: 'MASTERCARD',
        ...overrides,
      });
    },
    reject() {
      decide('REJECTED');
    },
    abort() {
      decide('ABORTED');
    },
    setResponse(/** @type {unknown} */ body) {
      response = /** @type {Record<string, unknown> | null} */ (body);
    },
    current: () => response,
  });
}
