// The page's access to the local store. Two back-ends answer the same calls
// (LocalStore): the host's store (hostStore.ts), each call one command of the
// host, and the browser fallback (browserFallback.ts), which keeps the same
// data in the browser's storage when the page runs without the host.

import { browserFallback } from './browserFallback';
import { isNativeShell } from './hostBridge';
import { hostStore } from './hostStore';
import type { LocalStore } from './types';

export type { LocalStore } from './types';

/**
 * The page's local store, chosen once as the page loads: the host puts
 * `window.pdvHost` in place before the page's first script runs, so the
 * answer cannot change while the page lives. A test that wants the other
 * back-end hands `hostStore` or `browserFallback` to the code it tests.
 */
export const localStore: LocalStore = isNativeShell() ? hostStore : browserFallback;
