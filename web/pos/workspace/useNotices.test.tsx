import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OFFLINE_NOTICE, useNoticeTimer, useOfflineNotice } from './useNotices';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the notice bar', () => {
  it('clears a notice 3000 ms after it was set; a new notice starts the time again', () => {
    const onNotice = vi.fn();
    const { rerender } = renderHook(({ notice }) => useNoticeTimer(notice, onNotice), { initialProps: { notice: 'Primeiro' } });
    vi.advanceTimersByTime(2000);
    rerender({ notice: 'Segundo' });
    vi.advanceTimersByTime(2999);
    expect(onNotice).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onNotice).toHaveBeenCalledExactlyOnceWith('');
  });

  it('sets no timer for an empty notice', () => {
    const onNotice = vi.fn();
    renderHook(() => useNoticeTimer('', onNotice));
    vi.advanceTimersByTime(10_000);
    expect(onNotice).not.toHaveBeenCalled();
  });

  it('gives the offline notice when the counter starts or becomes offline, not when it comes back', () => {
    const onNotice = vi.fn();
    const { rerender } = renderHook(({ online }) => useOfflineNotice(online, onNotice), { initialProps: { online: false } });
    expect(onNotice).toHaveBeenCalledWith(OFFLINE_NOTICE);
    rerender({ online: true });
    expect(onNotice).toHaveBeenCalledTimes(1);
    rerender({ online: false });
    expect(onNotice).toHaveBeenCalledTimes(2);
  });
});
