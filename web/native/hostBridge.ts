// The page's one way to the desktop host. The host injects its bridge object
// as `window.pdvHost` before the page's first script runs; outside the host
// (an ordinary browser) the object is absent.

export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    pdvHost?: HostBridge;
  }
}

/** Asked anew at every call: the bridge may appear or go away between calls in tests. */
export function isNativeShell(): boolean {
  return typeof window !== 'undefined' && window.pdvHost != null;
}

/**
 * Calls one host command. Resolves with the command's decoded JSON result
 * (null for commands that answer nothing); rejects with the host's failure
 * value, which for every command of this system is the bare message text.
 */
export function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  const bridge = typeof window !== 'undefined' ? window.pdvHost : undefined;
  if (bridge == null) {
    return Promise.reject(new Error('Comando disponível apenas no aplicativo instalado'));
  }
  return bridge.invoke(command, args, options) as Promise<T>;
}
