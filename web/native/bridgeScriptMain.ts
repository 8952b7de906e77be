// The script the host injects at document start into its pages, built alone
// into one classic script (vite.config.ts): it defines `window.pdvHost` over
// the host's script-message handler, once, and leaves a page without that
// handler (an ordinary browser) as it is.

import { createBridge, type MessageHandler } from './bridgeScript';

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
  }
}

const handler = window.webkit?.messageHandlers?.pdvHost;
if (handler !== undefined && window.pdvHost == null) {
  Object.defineProperty(window, 'pdvHost', {
    value: Object.freeze(createBridge(handler)),
    enumerable: false,
    configurable: false,
    writable: false,
  });
}
