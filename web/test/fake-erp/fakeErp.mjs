// @ts-check
// A stand-in for the central ERP, for tests: a plain Node HTTP server on
// 127.0.0.1 that answers the calls of the page's ERP client with small
// in-memory records, speaks credentialed CORS (the page's origin is echoed),
// keeps the renewal in an HttpOnly cookie, and can be scripted per route,
// switched into failure modes, or taken offline and back with its records.

import { randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { createSeed } from './seed.mjs';
import { createRoutes } from './routes.mjs';

const API_PREFIX = '/api';
export const REFRESH_COOKIE = 'pdv_refresh';

/**
 * @typedef {object} ScriptedAnswer
 * @property {number} [status] HTTP status, 200 when absent
 * @property {unknown} [body] written as JSON
 * @property {string} [text] written as it is (instead of body)
 * @property {Record<string, string>} [headers]
 * @property {number} [delayMs] wait before answering
 * @property {Promise<unknown>} [heldUntil] answer only once this settles (a test releases it when it has seen what the wait shows)
 * @property {boolean} [drop] destroy the connection without answering
 * @property {boolean} [passThrough] after the delay, answer as the server normally would
 */

/**
 * @typedef {object} RecordedRequest
 * @property {string} method
 * @property {string} url the full request target, query included
 * @property {string} path the path under the API prefix (or the root path), query included
 * @property {string} pathname the path without query
 * @property {URLSearchParams} query
 * @property {import('node:http').IncomingHttpHeaders} headers
 * @property {string} body
 * @property {unknown} json the body parsed, undefined when empty or not JSON
 * @property {number} receivedAt epoch milliseconds at which the whole request had arrived
 */

/**
 * @typedef {'unreachable' | 'unauthorized' | 'terminalNotFound' | 'serverError' | 'slow'} FailureMode
 * @typedef {{ status?: number, message?: string, delayMs?: number }} FailureOptions
 */

/**
 * @typedef {(event: any, sync: { received: any[] }) => Record<string, unknown> | undefined} SyncVerdict  undefined: the default verdict
 */

/**
 * @typedef {object} FakeErp
 * @property {string} origin e.g. http://127.0.0.1:40123
 * @property {string} baseUrl the API address (origin + "/api")
 * @property {RecordedRequest[]} requests every request, preflights included
 * @property {ReturnType<typeof createSeed>} state the server's records, free to change in a test
 * @property {(method: string, path: string, ...answers: (ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer))[]) => void} script
 *   queues answers for one route (matched on method and path without query); each is used once
 * @property {(mode: FailureMode | null, options?: FailureOptions) => void} fail switches a failure mode on (null: off)
 * @property {() => void} expireTokens makes every access token handed out so far invalid
 * @property {(manifest: unknown) => void} setManifest the update manifest under /downloads/manifest.json
 * @property {(verdict: SyncVerdict | null) => void} setSyncVerdict decides the result of each pushed event
 * @property {(text: string | null) => void} setSnapshotText the text every snapshot of a known terminal is answered with, as it is (null: the seed's snapshot)
 * @property {(method: string, path: string) => RecordedRequest[]} requestsTo recorded requests of one route (preflights excluded)
 * @property {(offline: boolean) => void} setOffline offline: every connection is closed unanswered (open ones at once), as an ERP
 *   out of reach looks to a client; online again: answers as before, with the same records, tokens and received events
 * @property {() => boolean} isOffline
 * @property {() => Promise<void>} close
 */

/**
 * @typedef {(event: any, result: Record<string, unknown>) => void} SyncEventListener  told of each pushed event and its verdict
 */

/**
 * Starts the server on 127.0.0.1.
 * @param {{ port?: number, refreshCookieAttributes?: string, onSyncEvent?: SyncEventListener }} [options]
 *   refreshCookieAttributes: what follows the renewal cookie's value
 *   (default "Path=/; HttpOnly; SameSite=Lax")
 * @returns {Promise<FakeErp>}
 */
export async function startFakeErp(options = {}) {
  const state = createSeed();
  /** @type {Map<string, (ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer))[]>} */
  const scripted = new Map();
  /** @type {RecordedRequest[]} */
  const requests = [];
  /** @type {{ mode: FailureMode, options: FailureOptions } | null} */
  let failure = null;
  /** @type {Set<import('node:net').Socket>} */
  const sockets = new Set();
  const tokens = { access: new Set(), refresh: new Map() };
  /** @type {unknown} */
  let manifest = { version: '0.1.30' };
  /** @type {SyncVerdict | null} */
  let syncVerdict = null;
  /** @type {string | null} */
  let snapshotText = null;
  let offline = false;

  const routes = createRoutes({
    state,
    refreshCookieAttributes: options.refreshCookieAttributes ?? 'Path=/; HttpOnly; SameSite=Lax',
    issueTokens,
    revokeRefresh: (/** @type {string | undefined} */ token) => token && tokens.refresh.delete(token),
    userOfRefresh: (/** @type {string | undefined} */ token) => (token ? tokens.refresh.get(token) : undefined),
    verdictOf: (/** @type {any} */ event) => (syncVerdict ? syncVerdict(event, state.sync) : undefined),
    snapshotText: () => snapshotText,
    onSyncEvent: options.onSyncEvent ?? (() => undefined),
  });

  /** @param {any} user */
  function issueTokens(user) {
    const access = `access-${randomUUID()}`;
    const refresh = `refresh-${randomUUID()}`;
    tokens.access.add(access);
    tokens.refresh.set(refresh, user);
    return { access, refresh };
  }

  const server = createServer((incoming, outgoing) => {
    const chunks = /** @type {Buffer[]} */ ([]);
    incoming.on('data', (chunk) => chunks.push(chunk));
    incoming.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      handle(incoming, outgoing, body).catch((error) => {
        if (!outgoing.headersSent) {
          outgoing.writeHead(500, { 'content-type': 'application/json' });
        }
        outgoing.end(JSON.stringify({ message: `fake ERP fault: ${error?.message ?? error}` }));
      });
    });
  });
  server.on('connection', (socket) => {
    if (offline) {
      socket.destroy();
      return;
    }
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  /**
   * @param {import('node:http').IncomingMessage} incoming
   * @param {import('node:http').ServerResponse} outgoing
   * @param {string} body
   */
  async function handle(incoming, outgoing, body) {
    const url = new URL(incoming.url ?? '/', 'http://127.0.0.1');
    const underApi = url.pathname === API_PREFIX || url.pathname.startsWith(`${API_PREFIX}/`);
    const pathname = underApi ? url.pathname.slice(API_PREFIX.length) || '/' : url.pathname;
    const method = (incoming.method ?? 'GET').toUpperCase();
    /** @type {RecordedRequest} */
    const request = {
      method,
      url: incoming.url ?? '/',
      path: pathname + url.search,
      pathname,
      query: url.searchParams,
      headers: incoming.headers,
      body,
      json: parseJson(body),
      receivedAt: Date.now(),
    };
    requests.push(request);

    if (failure?.mode === 'unreachable') {
      incoming.socket.destroy();
      return;
    }

    const cors = corsHeaders(incoming);
    if (method === 'OPTIONS') {
      outgoing.writeHead(204, {
        ...cors,
        'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
        'access-control-allow-headers': String(incoming.headers['access-control-request-headers'] ?? ''),
        'access-control-max-age': '600',
      });
      outgoing.end();
      return;
    }

    const queue = scripted.get(`${method} ${pathname}`);
    const next = queue?.shift();
    if (next !== undefined) {
      const answer = typeof next === 'function' ? next(request) : next;
      if (answer.heldUntil) await answer.heldUntil.catch(() => undefined);
      if (!answer.passThrough) {
        await write(outgoing, cors, answer);
        return;
      }
      if (answer.delayMs) await delay(answer.delayMs);
    }

    if (failure?.mode === 'slow') await delay(failure.options.delayMs ?? 5000);

    if (!underApi) {
      if (method === 'GET' && pathname === '/downloads/manifest.json') {
        await write(outgoing, cors, { body: manifest });
      } else {
        await write(outgoing, cors, { status: 404, body: { message: 'Não encontrado' } });
      }
      return;
    }

    if (failure?.mode === 'serverError') {
      await write(outgoing, cors, {
        status: failure.options.status ?? 500,
        body: { message: failure.options.message ?? 'Erro interno do servidor' },
      });
      return;
    }
    if (failure?.mode === 'unauthorized' && pathname !== '/health') {
      await write(outgoing, cors, { status: 401, body: { message: failure.options.message ?? 'Sessão expirada' } });
      return;
    }
    if (failure?.mode === 'terminalNotFound' && /^\/(terminals\/[^/]+\/register-device|sync\/bootstrap|pos\/context|pos\/cash-sessions\/current)(\/|$)/.test(pathname)) {
      await write(outgoing, cors, { status: 404, body: { message: failure.options.message ?? 'Terminal não encontrado' } });
      return;
    }

    const route = routes.find(method, pathname);
    if (!route) {
      await write(outgoing, cors, { status: 404, body: { message: `Rota desconhecida: ${method} ${pathname}` } });
      return;
    }
    if (route.protected && !isAuthorized(incoming)) {
      await write(outgoing, cors, { status: 401, body: { message: 'Sessão expirada' } });
      return;
    }
    const answer = route.handle({ request, params: route.params, cookies: parseCookies(incoming.headers.cookie) });
    await write(outgoing, cors, answer);
  }

  /** @param {import('node:http').IncomingMessage} incoming */
  function isAuthorized(incoming) {
    const header = incoming.headers.authorization ?? '';
    const match = /^Bearer (.+)$/.exec(header);
    return match !== null && tokens.access.has(match[1]);
  }

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', () => resolve(undefined));
  });
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('fake ERP has no port');
  const origin = `http://127.0.0.1:${address.port}`;

  return {
    origin,
    baseUrl: origin + API_PREFIX,
    requests,
    state,
    script(method, path, ...answers) {
      const key = `${method.toUpperCase()} ${path}`;
      scripted.set(key, [...(scripted.get(key) ?? []), ...answers]);
    },
    fail(mode, failureOptions = {}) {
      failure = mode === null ? null : { mode, options: failureOptions };
    },
    expireTokens() {
      tokens.access.clear();
    },
    setManifest(value) {
      manifest = value;
    },
    setSyncVerdict(verdict) {
      syncVerdict = verdict;
    },
    setSnapshotText(text) {
      snapshotText = text;
    },
    requestsTo(method, path) {
      return requests.filter((request) => request.method === method.toUpperCase() && request.pathname === path);
    },
    setOffline(value) {
      offline = value;
      if (offline) for (const socket of sockets) socket.destroy();
    },
    isOffline() {
      return offline;
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(() => resolve(undefined)));
    },
  };
}

/** @param {import('node:http').IncomingMessage} incoming */
function corsHeaders(incoming) {
  const origin = incoming.headers.origin;
  /** @type {Record<string, string>} */
  const headers = { vary: 'Origin' };
  if (origin) {
    headers['access-control-allow-origin'] = origin;
    headers['access-control-allow-credentials'] = 'true';
  }
  return headers;
}

/**
 * @param {import('node:http').ServerResponse} outgoing
 * @param {Record<string, string>} cors
 * @param {ScriptedAnswer} answer
 */
async function write(outgoing, cors, answer) {
  if (answer.delayMs) await delay(answer.delayMs);
  if (answer.drop) {
    outgoing.socket?.destroy();
    return;
  }
  const status = answer.status ?? 200;
  /** @type {Record<string, string | string[]>} */
  const headers = { ...cors, ...(answer.headers ?? {}) };
  let payload = '';
  if (answer.text !== undefined) {
    payload = answer.text;
  } else if (answer.body !== undefined && status !== 204 && status !== 304) {
    payload = JSON.stringify(answer.body);
    headers['content-type'] ??= 'application/json; charset=utf-8';
  }
  if (outgoing.destroyed) return;
  outgoing.writeHead(status, headers);
  outgoing.end(payload);
}

/** @param {string} text */
function parseJson(text) {
  if (text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** @param {string | undefined} header */
function parseCookies(header) {
  /** @type {Record<string, string>} */
  const cookies = {};
  for (const part of (header ?? '').split(';')) {
    const index = part.indexOf('=');
    if (index > 0) cookies[part.slice(0, index).trim()] = decodeURIComponent(part.slice(index + 1).trim());
  }
  return cookies;
}

/** @param {number} ms */
function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
