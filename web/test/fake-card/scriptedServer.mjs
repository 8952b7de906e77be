// @ts-check
// The small HTTP core the fake card services share: a Node server on
// 127.0.0.1 that records every request and answers either from answers a test
// queued for a route or from the service's own handler.

import { createServer } from 'node:http';

/**
 * @typedef {object} ScriptedAnswer
 * @property {number} [status] HTTP status, 200 when absent
 * @property {unknown} [body] written as JSON
 * @property {string} [text] written as it is (instead of body)
 * @property {Record<string, string>} [headers]
 * @property {number} [delayMs] wait before answering
 * @property {boolean} [drop] destroy the connection without answering
 * @property {boolean} [passThrough] after the delay, answer as the service normally would
 */

/**
 * @typedef {object} RecordedRequest
 * @property {string} method
 * @property {string} path the request target, query included
 * @property {string} pathname
 * @property {import('node:http').IncomingHttpHeaders} headers
 * @property {string} body
 * @property {unknown} json the body parsed, undefined when empty or not JSON
 */

/** @typedef {ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer)} QueuedAnswer */

/**
 * @typedef {object} ScriptedServer
 * @property {string} origin e.g. http://127.0.0.1:40123
 * @property {RecordedRequest[]} requests
 * @property {(method: string, path: string, ...answers: QueuedAnswer[]) => void} script
 *   queues answers for one route (method and path without query); each is used once
 * @property {(method: string, path: string) => RecordedRequest[]} requestsTo
 * @property {() => Promise<void>} close
 */

const sleep = (/** @type {number} */ ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * @param {(request: RecordedRequest) => ScriptedAnswer} handle the service's own answer
 * @param {{ port?: number }} [options]
 * @returns {Promise<ScriptedServer>}
 */
export async function startScriptedServer(handle, options = {}) {
  /** @type {Map<string, QueuedAnswer[]>} */
  const scripted = new Map();
  /** @type {RecordedRequest[]} */
  const requests = [];
  /** @type {Set<import('node:net').Socket>} */
  const sockets = new Set();

  const server = createServer((incoming, outgoing) => {
    const chunks = /** @type {Buffer[]} */ ([]);
    incoming.on('data', (chunk) => chunks.push(chunk));
    incoming.on('end', () => {
      void (async () => {
        const body = Buffer.concat(chunks).toString('utf8');
        const path = incoming.url ?? '/';
        /** @type {unknown} */
        let json;
        try {
          json = body === '' ? undefined : JSON.parse(body);
        } catch {
          json = undefined;
        }
        /** @type {RecordedRequest} */
        const request = {
          method: incoming.method ?? 'GET',
          path,
          pathname: path.split('?')[0],
          headers: incoming.headers,
          body,
          json,
        };
        requests.push(request);
        const queue = scripted.get(`${request.method} ${request.pathname}`);
        const queued = queue?.shift();
        let answer = queued === undefined ? handle(request) : typeof queued === 'function' ? queued(request) : queued;
        if (answer.delayMs) await sleep(answer.delayMs);
        if (outgoing.destroyed) return;
        if (answer.drop) {
          incoming.socket.destroy();
          return;
        }
        if (answer.passThrough) answer = { ...handle(request), ...answer, passThrough: false, delayMs: 0 };
        const text = answer.text ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
        outgoing.writeHead(answer.status ?? 200, {
          'content-type': 'application/json; charset=utf-8',
          ...(answer.headers ?? {}),
        });
        outgoing.end(text);
      })();
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(options.port ?? 0, '127.0.0.1', () => resolve(undefined)));
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());

  return {
    origin: `http://127.0.0.1:${address.port}`,
    requests,
    script(method, path, ...answers) {
      const key = `${method.toUpperCase()} ${path}`;
      scripted.set(key, [...(scripted.get(key) ?? []), ...answers]);
    },
    requestsTo(method, path) {
      return requests.filter((request) => request.method === method.toUpperCase() && request.pathname === path);
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
