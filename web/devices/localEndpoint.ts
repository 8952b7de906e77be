// The page's check of the loopback address of a local card-payment service.
// The host repeats its own check; this one gives the operator a clear text
// before anything is sent.

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '::1']);

/** The checked base address without trailing "/"; throws with the operator's text otherwise. */
export function normalizeLocalEndpoint(address: string): string {
  const trimmed = address.trim();
  if (trimmed === '') throw new Error('Informe o endereço do integrador TEF local.');
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    throw new Error('Endereço do TEF inválido. Use, por exemplo, http://127.0.0.1:9090.');
  }
  if (url.protocol !== 'http:') throw new Error('O endereço do TEF local deve começar com http://.');
  const host = url.hostname.replace(/^\[/, '').replace(/\]$/, '').toLocaleLowerCase('pt-BR');
  if (!LOOPBACK_HOSTS.has(host)) {
    throw new Error('Por segurança, o integrador TEF deve estar instalado neste computador.');
  }
  if (url.username !== '' || url.password !== '') {
    throw new Error('Não informe usuário ou senha na URL do TEF; use o campo Token local.');
  }
  if (url.search !== '' || url.hash !== '' || /[?#]/.test(trimmed) || url.port === '0') {
    throw new Error('Use o endereço base do TEF, sem parâmetros, fragmentos ou porta zero.');
  }
  return url.href.replace(/\/+$/, '');
}
