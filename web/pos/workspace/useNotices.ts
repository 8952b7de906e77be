// The notice bar's timer, and the notice given whenever the counter works offline.

import { useEffect, useRef } from 'react';

export const NOTICE_DURATION_MS = 3000;
export const OFFLINE_NOTICE = 'Modo offline: catálogo local e operações autorizadas permanecem disponíveis.';

/** Every non-empty notice is cleared 3000 ms after it was set; a new one restarts the timer. */
export function useNoticeTimer(notice: string, onNotice: (text: string) => void): void {
  useEffect(() => {
    if (notice === '') return undefined;
    const timer = setTimeout(() => onNotice(''), NOTICE_DURATION_MS);
    return () => clearTimeout(timer);
  }, [notice, onNotice]);
}

export function useOfflineNotice(online: boolean, onNotice: (text: string) => void): void {
  const latest = useRef(onNotice);
  useEffect(() => {
    latest.current = onNotice;
  });
  useEffect(() => {
    if (!online) latest.current(OFFLINE_NOTICE);
  }, [online]);
}
