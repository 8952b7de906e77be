import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startRepeatingTask } from './repeatingTask';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('startRepeatingTask', () => {
  it('starts at once and counts the delay from the end of each run', async () => {
    const starts: number[] = [];
    const task = vi.fn(async () => {
      starts.push(Date.now());
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    const begin = Date.now();
    const stop = startRepeatingTask(task, 1000);
    expect(task).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(300 + 999);
    expect(task).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1300);
    expect(starts.map((at) => at - begin)).toEqual([0, 1300, 2600]);
    stop();
  });

  it('reports a failed run and goes on', async () => {
    const onError = vi.fn();
    const task = vi.fn().mockRejectedValueOnce('falhou').mockResolvedValue(undefined);
    const stop = startRepeatingTask(task, 500, onError);
    await vi.advanceTimersByTimeAsync(0);
    expect(onError).toHaveBeenCalledWith('falhou');
    await vi.advanceTimersByTimeAsync(500);
    expect(task).toHaveBeenCalledTimes(2);
    stop();
  });

  it('a stop during a run lets it finish and prevents the next one', async () => {
    let finish!: () => void;
    const task = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const stop = startRepeatingTask(task, 100);
    stop();
    finish();
    await vi.advanceTimersByTimeAsync(1000);
    expect(task).toHaveBeenCalledOnce();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stop between runs cancels the pending timer', async () => {
    const task = vi.fn(async () => {});
    const stop = startRepeatingTask(task, 100);
    await vi.advanceTimersByTimeAsync(0);
    expect(vi.getTimerCount()).toBe(1);
    stop();
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(1000);
    expect(task).toHaveBeenCalledOnce();
  });
});
