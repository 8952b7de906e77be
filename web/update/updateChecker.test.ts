import { afterEach, describe, expect, it, vi } from 'vitest';
import { startFakeErp, type FakeErp } from '../test/fake-erp/fakeErp.mjs';
import { UpdateChecker, detectPlatform, updateLabel, type Fetcher } from './updateChecker';
import { APP_VERSION, compareVersions } from './versions';

describe('compareVersions', () => {
  it.each([
    ['0.1.30', '0.1.30', 0],
    ['0.1.31', '0.1.30', 1],
    ['0.2', '0.1.30', 1],
    ['0.1.30.1', '0.1.30', 1],
    ['1.0.0-beta', '1.0.0', 0],
    ['0.1.x', '0.1.0', 0],
    ['0.1.29', '0.1.30', -1],
    [' 0.+1.30', '0.1.30', 0],
    ['', '0', 0],
    ['1.10', '1.9', 1],
  ])('%s against %s', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });
});

describe('detectPlatform', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos'],
    ['something with mac os x in lower case', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120.0', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'windows'],
  ])('%s', (userAgent, platform) => {
    expect(detectPlatform(userAgent)).toBe(platform);
  });
});

describe('updateLabel', () => {
  it.each([
    [undefined, `${APP_VERSION} · verificando`],
    [{ currentVersion: '0.1.30', status: 'AVAILABLE', availableVersion: '0.1.31' }, '0.1.30 · nova 0.1.31'],
    [{ currentVersion: '0.1.30', status: 'CURRENT' }, '0.1.30 · em dia'],
    [{ currentVersion: '0.1.30', status: 'ERROR' }, '0.1.30 · não verificada'],
    [{ currentVersion: '0.1.30', status: 'OTHER' }, '0.1.30'],
  ] as const)('%o', (result, label) => {
    expect(updateLabel(result as never)).toBe(label);
  });

  it('reports version 0.1.30', () => {
    expect(APP_VERSION).toBe('0.1.30');
  });
});

describe('UpdateChecker against the fake ERP', () => {
  let erp: FakeErp;
  afterEach(async () => {
    await erp?.close();
  });

  it('asks the manifest at the origin, dropping the API path, and offers /downloads there', async () => {
    erp = await startFakeErp();
    erp.setManifest({ version: '0.1.31' });
    const result = await new UpdateChecker(`${erp.origin}/api`, undefined, 'windows').check();
    expect(result).toEqual({
      currentVersion: '0.1.30',
      status: 'AVAILABLE',
      availableVersion: '0.1.31',
      downloadUrl: `${erp.origin}/downloads`,
    });
    const [asked] = erp.requestsTo('GET', '/downloads/manifest.json');
    expect(asked?.headers.cookie).toBeUndefined();
  });

  it.each([
    ['the platform artifact wins', { version: '0.1.31', artifacts: [{ platform: 'windows', version: '0.1.30' }] }, 'CURRENT'],
    ['another platform leaves the manifest version', { version: '0.1.31', artifacts: [{ platform: 'macos', version: '0.1.29' }] }, 'AVAILABLE'],
    ['an artifact without version', { version: '0.1.31', artifacts: [{ platform: 'windows' }] }, 'AVAILABLE'],
    ['an older version', { version: '0.1.29' }, 'CURRENT'],
    ['an empty artifact version', { version: '0.1.31', artifacts: [{ platform: 'windows', version: '' }] }, 'ERROR'],
    ['an empty manifest', {}, 'ERROR'],
    ['a numeric version', { version: 1 }, 'ERROR'],
    ['a list manifest', [{ version: '9.9.9' }], 'ERROR'],
    ['artifacts not a list', { version: '0.1.31', artifacts: {} }, 'ERROR'],
    ['an artifact not an object', { version: '0.1.31', artifacts: ['windows'] }, 'ERROR'],
  ])('%s', async (_name, manifest, status) => {
    erp = await startFakeErp();
    erp.setManifest(manifest);
    const result = await new UpdateChecker(`${erp.origin}/api`, undefined, 'windows').check();
    expect(result.status).toBe(status);
    expect(result.downloadUrl).toBe(`${erp.origin}/downloads`);
  });

  it.each([
    ['a 404', { status: 404, body: { message: 'no' } }],
    ['a body that is not JSON', { status: 200, text: '<html>manifest</html>' }],
  ])('%s gives ERROR with the download address', async (_name, answer) => {
    erp = await startFakeErp();
    erp.script('GET', '/downloads/manifest.json', answer);
    const result = await new UpdateChecker(`${erp.origin}/api`).check();
    expect(result).toEqual({ currentVersion: '0.1.30', status: 'ERROR', downloadUrl: `${erp.origin}/downloads` });
  });

  it('gives ERROR when the server cannot be reached', async () => {
    erp = await startFakeErp();
    erp.fail('unreachable');
    const result = await new UpdateChecker(`${erp.origin}/api`).check();
    expect(result.status).toBe('ERROR');
    expect(result.downloadUrl).toBe(`${erp.origin}/downloads`);
  });
});

describe('UpdateChecker without a server', () => {
  it.each(['erp.torvin.test/api', 'localhost:3001/api', '', 'not a url'])(
    'an address that is no URL (%s) gives ERROR without a download address',
    async (address) => {
      const fetcher = vi.fn<Fetcher>();
      const result = await new UpdateChecker(address, fetcher).check();
      expect(result).toEqual({ currentVersion: APP_VERSION, status: 'ERROR' });
      expect(fetcher).not.toHaveBeenCalled();
    },
  );

  it('keeps a non-default port in the origin', async () => {
    const fetcher = vi.fn<Fetcher>(async () => new Response('{"version":"0.1.30"}'));
    const result = await new UpdateChecker('https://erp.test:8443/api/v1?x=1#f', fetcher, 'windows').check();
    expect(fetcher).toHaveBeenCalledWith('https://erp.test:8443/downloads/manifest.json', expect.objectContaining({ cache: 'no-store' }));
    expect(result).toEqual({ currentVersion: '0.1.30', status: 'CURRENT', downloadUrl: 'https://erp.test:8443/downloads' });
  });

  it('gives ERROR after 10 s when the server does not answer', async () => {
    vi.useFakeTimers();
    try {
      let signal: AbortSignal | undefined;
      const fetcher: Fetcher = (_url, init) => {
        signal = init?.signal ?? undefined;
        return new Promise(() => {});
      };
      let settled: unknown;
      void new UpdateChecker('http://erp.test/api', fetcher).check().then((result) => (settled = result));
      await vi.advanceTimersByTimeAsync(9999);
      expect(settled).toBeUndefined();
      await vi.advanceTimersByTimeAsync(1);
      expect(settled).toEqual({ currentVersion: APP_VERSION, status: 'ERROR', downloadUrl: 'http://erp.test/downloads' });
      expect(signal?.aborted).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
