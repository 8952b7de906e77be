import { afterEach, describe, expect, it, vi } from 'vitest';
import { memoizeWithTtl } from './printerDiscovery';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('memoizeWithTtl', () => {
  let now = 0;
  const clock = () => now;
  afterEach(() => {
    now = 0;
  });

  it('shares one load among concurrent callers, a forced one included', async () => {
    const load = deferred<string[]>();
    const loader = vi.fn(() => load.promise);
    const cached = memoizeWithTtl(loader, 30_000, clock);
    const first = cached();
    const second = cached();
    const forced = cached(true);
    load.resolve(['Recibo']);
    await expect(Promise.all([first, second, forced])).resolves.toEqual([['Recibo'], ['Recibo'], ['Recibo']]);
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it('reuses the value for its life, loads again after it and on force', async () => {
    let calls = 0;
    const cached = memoizeWithTtl(async () => ++calls, 30_000, clock);
    expect(await cached()).toBe(1);
    now = 29_999;
    expect(await cached()).toBe(1);
    expect(await cached(true)).toBe(2);
    now = 29_999 + 30_000;
    expect(await cached()).toBe(3);
  });

  it('a failed load reaches every waiting caller and keeps the value held before', async () => {
    const answers = [Promise.resolve('old'), Promise.reject(new Error('O Windows não conseguiu consultar as impressoras: x'))];
    const cached = memoizeWithTtl(() => answers.shift()!, 30_000, clock);
    expect(await cached()).toBe('old');
    const failed = [cached(true), cached()];
    for (const waiting of failed) await expect(waiting).rejects.toThrow('O Windows não conseguiu consultar as impressoras: x');
    expect(await cached()).toBe('old');
  });

  it('a loader that throws at once does not stay in flight', async () => {
    let fail = true;
    const cached = memoizeWithTtl(() => {
      if (fail) throw new Error('boom');
      return Promise.resolve('ok');
    }, 30_000, clock);
    await expect(cached()).rejects.toThrow('boom');
    fail = false;
    await expect(cached()).resolves.toBe('ok');
  });
});
