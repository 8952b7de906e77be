// The operator's texts for failed exchanges with a local card integrator.

import { isObject } from '../native/recordChecks';

export function tefHttpStatusMessage(status: number): string {
  if (status === 401 || status === 403) return `O integrador TEF respondeu, mas recusou a credencial (${status}).`;
  if (status === 404) return 'O serviço respondeu, mas não oferece a rota TEF solicitada pelo TORVIN (404).';
  return `O integrador TEF respondeu com erro HTTP ${status}.`;
}

function isAbortOrTimeout(error: unknown): boolean {
  const name = isObject(error) ? error.name : undefined;
  return name === 'AbortError' || name === 'TimeoutError';
}

export function tefNetworkErrorMessage(error: unknown): string {
  if (isAbortOrTimeout(error)) return 'O integrador TEF demorou demais para responder.';
  return 'Nenhum integrador TEF compatível respondeu nesse endereço. Confirme o fornecedor e a porta local.';
}
