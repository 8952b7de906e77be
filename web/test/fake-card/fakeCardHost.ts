// A stand-in for the desktop host's card and printer commands, installed as
// window.pdvHost for the page's adapters: local_tef_request sends the real
// HTTP request (no redirects, the host's time-out clamp) to a fake service,
// the payer_* commands keep an in-memory ledger with the host's rules, and any
// other command is answered by the test's own handlers. Refusals are bare
// texts, as the real host gives them.

import type { LocalTefHttpResponse, PayerAttempt } from '../../devices/ports';

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface HostCall {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeCardHost {
  calls: HostCall[];
  ledger: FakePayerLedger;
  callsOf(command: string): Record<string, unknown>[];
  uninstall(): void;
}

async function hostLocalTefRequest(args: Record<string, unknown>): Promise<LocalTefHttpResponse> {
  const seconds = Math.min(180, Math.max(3, Number(args.timeoutSeconds)));
  const method = String(args.method).trim().toUpperCase();
  const headers: Record<string, string> = { accept: 'application/json' };
  if (typeof args.token === 'string' && args.token !== '') headers.authorization = `Bearer ${args.token}`;
  if (method === 'POST') headers['content-type'] = 'application/json; charset=utf-8';
  try {
    const response = await fetch(`${String(args.endpoint).replace(/\/+$/, '')}${String(args.path)}`, {
      method,
      headers,
      body: method === 'POST' ? (typeof args.payloadJson === 'string' ? args.payloadJson : '') : undefined,
      redirect: 'manual',
      signal: AbortSignal.timeout(seconds * 1000),
    });
    return { status: response.status, body: await response.text() };
  } catch (failure) {
    const name = (failure as { name?: string }).name;
    throw name === 'TimeoutError' || name === 'AbortError'
      ? 'O integrador TEF demorou demais para responder'
      : 'Nenhum integrador TEF compatível respondeu nesse endereço';
  }
}

const SAME_ORDER_KEYS = ['saleId', 'scope', 'endpoint', 'amount', 'paymentType'] as const;

function sameOrder(left: PayerAttempt, right: PayerAttempt): boolean {
  return SAME_ORDER_KEYS.every((key) => left[key] === right[key]);
}

/** The host's Payer ledger: at most one unsettled (PENDING or APPROVED) attempt. */
class FakePayerLedger {
  readonly attempts: PayerAttempt[] = [];

  unsettled(): PayerAttempt | null {
    const found = this.attempts.find((attempt) => attempt.status === 'PENDING' || attempt.status === 'APPROVED');
    return found === undefined ? null : structuredClone(found);
  }

  claim(attempt: PayerAttempt): boolean {
    if (attempt.status !== 'PENDING' || attempt.authorization != null) throw 'Nova tentativa Payer deve estar pendente';
    const stored = this.attempts.find((candidate) => candidate.id === attempt.id);
    if (stored !== undefined) {
      if (sameOrder(stored, attempt)) return false;
      throw 'Esta tentativa Payer já pertence a outro pagamento';
    }
    if (this.unsettled() !== null) throw 'Existe pagamento Payer não conciliado neste computador. Retome a venda original.';
    this.attempts.push({ ...structuredClone(attempt), authorization: null });
    return true;
  }

  finish(attempt: PayerAttempt): void {
    if (!['APPROVED', 'REJECTED', 'ABORTED'].includes(attempt.status)) throw 'Resultado Payer inválido';
    if (attempt.status === 'APPROVED' && attempt.authorization == null) throw 'Autorização Payer ausente';
    const pending = this.attempts.find((candidate) => candidate.status === 'PENDING' || candidate.status === 'APPROVED');
    if (pending === undefined) throw 'Nenhuma ordem Payer em andamento';
    if (pending.status !== 'PENDING' || pending.id !== attempt.id || !sameOrder(pending, attempt)) {
      throw 'Resultado não corresponde à ordem Payer pendente';
    }
    Object.assign(pending, structuredClone(attempt));
  }

  complete(saleId: string, scope: string): void {
    const unsettled = this.attempts.find((candidate) => candidate.status === 'PENDING' || candidate.status === 'APPROVED');
    if (unsettled === undefined) return;
    if (unsettled.status !== 'APPROVED' || unsettled.saleId !== saleId || unsettled.scope !== scope) {
      throw 'A venda não corresponde ao pagamento Payer aprovado';
    }
    unsettled.status = 'COMPLETED';
  }
}

/**
 * Installs the fake host as window.pdvHost; in a Node test environment it
 * stubs a window object holding it (Vitest's unstubGlobals removes it).
 * Call uninstall after each test.
 */
export function installFakeCardHost(
  stubGlobal: (name: string, value: unknown) => void,
  handlers: Record<string, CommandHandler> = {},
): FakeCardHost {
  const ledger = new FakePayerLedger();
  const calls: HostCall[] = [];
  const defaults: Record<string, CommandHandler> = {
    local_tef_request: (args) => hostLocalTefRequest(args),
    payer_unsettled: () => ledger.unsettled(),
    payer_claim: (args) => ledger.claim(args.attempt as PayerAttempt),
    payer_finish: (args) => {
      ledger.finish(args.attempt as PayerAttempt);
      return null;
    },
    payer_complete: (args) => {
      ledger.complete(String(args.saleId), String(args.scope));
      return null;
    },
  };
  const pdvHost = {
    async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
      calls.push({ command, args: structuredClone(args) });
      const handler = handlers[command] ?? defaults[command];
      if (handler === undefined) throw `unknown command: ${command}`;
      return handler(args);
    },
  };
  if (typeof window === 'undefined') stubGlobal('window', { pdvHost });
  else window.pdvHost = pdvHost;
  return {
    uninstall() {
      if (typeof window !== 'undefined') delete window.pdvHost;
    },
    calls,
    ledger,
    callsOf: (command) => calls.filter((call) => call.command === command).map((call) => call.args),
  };
}
