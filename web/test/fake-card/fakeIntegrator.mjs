// @ts-check
// A stand-in for a local card-payment integrator: GET /health,
// POST /transactions and POST /transactions/{id}/cancel on 127.0.0.1. By
// default it is healthy and approves every authorisation; tests queue other
// answers per route (slow, 401, redirects, bodies without the fields).

import { startScriptedServer } from './scriptedServer.mjs';

/**
 * @typedef {import('./scriptedServer.mjs').ScriptedServer & {
 *   authorizations: unknown[],
 *   cancellations: string[],
 * }} FakeIntegrator
 */

/**
 * @param {{ port?: number, token?: string }} [options] token: when set, requests without
 *   "Bearer {token}" are answered 401
 * @returns {Promise<FakeIntegrator>}
 */
export async function startFakeIntegrator(options = {}) {
  /** @type {unknown[]} */
  const authorizations = [];
  /** @type {string[]} */
  const cancellations = [];
  const server = await startScriptedServer((request) => {
    if (options.token !== undefined && request.headers.authorization !== `Bearer ${options.token}`) {
      return { status: 401, body: { error: 'unauthorized' } };
    }
    if (request.method === 'GET' && request.pathname.endsWith('/health')) return { body: { status: 'UP' } };
    if (request.method === 'POST' && request.pathname.endsWith('/transactions')) {
      authorizations.push(request.json);
      const key = /** @type {{ idempotencyKey?: string }} */ (request.json ?? {}).idempotencyKey ?? 'none';
      return {
        body: {
          transactionId: `TX-${key}`,
          authorizationCode: 'A1B2C3',
          acquirerDocument: '01027058000191',
          cardBrand: 'VISA',
        },
      };
    }
    const cancel = /\/transactions\/([^/]+)\/cancel$/.exec(request.pathname);
    if (request.method === 'POST' && cancel) {
      cancellations.push(decodeURIComponent(cancel[1]));
      return { body: { cancelled: true } };
    }
    return { status: 404, body: { error: 'not found' } };
  }, options);
  return Object.assign(server, { authorizations, cancellations });
}
