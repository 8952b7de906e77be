// @vitest-environment node
// The fake ERP itself, spoken to with Node's own fetch (no page, no CORS
// enforcement), for the parts the client's tests take for granted.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFakeErp, type FakeErp } from './fakeErp.mjs';
import { OPERATOR } from './seed.mjs';

let erp: FakeErp;
beforeEach(async () => {
  erp = await startFakeErp();
});
afterEach(async () => {
  await erp.close();
});

describe('fake ERP', () => {
  it('listens on 127.0.0.1 only', () => {
    expect(erp.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(erp.baseUrl).toBe(`${erp.origin}/api`);
  });

  it('answers a preflight echoing the origin and the asked headers, with credentials', async () => {
    const response = await fetch(`${erp.baseUrl}/companies`, {
      method: 'OPTIONS',
      headers: {
        origin: 'http://page.test',
        'access-control-request-method': 'GET',
        'access-control-request-headers': 'authorization,x-device-id',
      },
    });
    expect(response.status).toBe(204);
    expect(response.headers.get('access-control-allow-origin')).toBe('http://page.test');
    expect(response.headers.get('access-control-allow-credentials')).toBe('true');
    expect(response.headers.get('access-control-allow-headers')).toBe('authorization,x-device-id');
    expect(response.headers.get('vary')).toBe('Origin');
  });

  it('grants no cross-origin access to a request without an origin', async () => {
    const response = await fetch(`${erp.baseUrl}/health`);
    expect(response.headers.get('access-control-allow-origin')).toBeNull();
  });

  it('sets the renewal cookie HttpOnly at login and refuses protected routes without a token', async () => {
    const login = await fetch(`${erp.baseUrl}/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(OPERATOR),
    });
    expect(login.headers.get('set-cookie')).toMatch(/^pdv_refresh=refresh-[^;]+; Path=\/; HttpOnly/);
    const body = (await login.json()) as { user: Record<string, unknown> };
    expect(body.user).not.toHaveProperty('password');
    const anonymous = await fetch(`${erp.baseUrl}/companies`);
    expect(anonymous.status).toBe(401);
  });

  it('switches failure modes on and off', async () => {
    erp.fail('serverError', { status: 503 });
    expect((await fetch(`${erp.baseUrl}/health`)).status).toBe(503);
    erp.fail('unauthorized');
    expect((await fetch(`${erp.baseUrl}/health`)).status).toBe(200);
    expect((await fetch(`${erp.baseUrl}/auth/refresh`, { method: 'POST' })).status).toBe(401);
    erp.fail('terminalNotFound');
    const missing = await fetch(`${erp.baseUrl}/sync/bootstrap/terminal-1`);
    expect(missing.status).toBe(404);
    expect(await missing.json()).toEqual({ message: 'Terminal não encontrado' });
    erp.fail('unreachable');
    await expect(fetch(`${erp.baseUrl}/health`)).rejects.toThrow();
    erp.fail(null);
    expect((await fetch(`${erp.baseUrl}/health`)).status).toBe(200);
  });

  it('goes offline and back with the same sessions and received events', async () => {
    const login = await fetch(`${erp.baseUrl}/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(OPERATOR),
    });
    const { accessToken } = (await login.json()) as { accessToken: string };
    const authorized = { authorization: `Bearer ${accessToken}`, 'content-type': 'application/json' };
    const push = async () => {
      const response = await fetch(`${erp.baseUrl}/sync/events`, {
        method: 'POST',
        headers: authorized,
        body: JSON.stringify({ events: [{ eventId: 'event-1', eventType: 'SALE_COMPLETED', idempotencyKey: 'sale-1' }] }),
      });
      return ((await response.json()) as { results: { status: string }[] }).results.map((result) => result.status);
    };
    expect(await push()).toEqual(['APPLIED']);

    erp.setOffline(true);
    expect(erp.isOffline()).toBe(true);
    await expect(fetch(`${erp.baseUrl}/health`)).rejects.toThrow();
    await expect(fetch(`${erp.baseUrl}/companies`, { headers: authorized })).rejects.toThrow();
    expect(erp.requestsTo('GET', '/health')).toHaveLength(0);

    erp.setOffline(false);
    expect((await fetch(`${erp.baseUrl}/companies`, { headers: authorized })).status).toBe(200);
    expect(await push()).toEqual(['DUPLICATE']);
    expect(erp.state.sync.received.map((event: { eventId: string }) => event.eventId)).toEqual(['event-1', 'event-1']);
  });

  it('delays answers in slow mode', async () => {
    erp.fail('slow', { delayMs: 200 });
    const started = performance.now();
    await fetch(`${erp.baseUrl}/health`);
    expect(performance.now() - started).toBeGreaterThanOrEqual(150);
  });

  it('uses each scripted answer once, then answers as before', async () => {
    erp.script('GET', '/health', { status: 418, text: 'bule' });
    const first = await fetch(`${erp.baseUrl}/health`);
    expect([first.status, await first.text()]).toEqual([418, 'bule']);
    expect((await fetch(`${erp.baseUrl}/health`)).status).toBe(200);
  });

  it('answers the snapshot of a known terminal with a given text as it is, the seed again once it is taken back, and notes when each request arrived', async () => {
    const since = Date.now();
    const login = await fetch(`${erp.baseUrl}/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(OPERATOR),
    });
    const { accessToken } = (await login.json()) as { accessToken: string };
    const snapshotOf = (terminalId: string) =>
      fetch(`${erp.baseUrl}/sync/bootstrap/${terminalId}`, { headers: { authorization: `Bearer ${accessToken}` } });
    const given = '{"terminalId":"terminal-1",  "products":[]}';
    erp.setSnapshotText(given);
    const answered = await snapshotOf('terminal-1');
    expect([answered.status, answered.headers.get('content-type'), await answered.text()]).toEqual([200, 'application/json; charset=utf-8', given]);
    expect((await snapshotOf('terminal-9')).status).toBe(404);
    const [asked] = erp.requestsTo('GET', '/sync/bootstrap/terminal-1');
    expect(asked.receivedAt).toBeGreaterThanOrEqual(since);
    expect(asked.receivedAt).toBeLessThanOrEqual(Date.now());
    erp.setSnapshotText(null);
    expect(((await (await snapshotOf('terminal-1')).json()) as { products: unknown[] }).products).toHaveLength(2);
  });
});
