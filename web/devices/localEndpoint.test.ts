import { describe, expect, it } from 'vitest';
import { normalizeLocalEndpoint } from './localEndpoint';

const INVALID = 'Endereço do TEF inválido. Use, por exemplo, http://127.0.0.1:9090.';
const NOT_HTTP = 'O endereço do TEF local deve começar com http://.';
const NOT_LOCAL = 'Por segurança, o integrador TEF deve estar instalado neste computador.';
const CREDENTIALS = 'Não informe usuário ou senha na URL do TEF; use o campo Token local.';
const NOT_BASE = 'Use o endereço base do TEF, sem parâmetros, fragmentos ou porta zero.';

describe('normalizeLocalEndpoint', () => {
  it.each([
    ['  http://127.0.0.1:9090/  ', 'http://127.0.0.1:9090'],
    ['http://LOCALHOST:9090/', 'http://localhost:9090'],
    ['http://[::1]:9090', 'http://[::1]:9090'],
    ['http://127.0.0.1:80', 'http://127.0.0.1'],
    ['http://127.0.0.1:9090/tef/', 'http://127.0.0.1:9090/tef'],
    ['HTTP://localhost:6060//', 'http://localhost:6060'],
  ])('accepts %j as %j', (address, base) => {
    expect(normalizeLocalEndpoint(address)).toBe(base);
  });

  it.each([
    ['   ', 'Informe o endereço do integrador TEF local.'],
    ['127.0.0.1:9090', INVALID],
    ['localhost:9090', NOT_HTTP],
    ['https://127.0.0.1:9090', NOT_HTTP],
    ['http://192.168.0.10:9090', NOT_LOCAL],
    ['http://localhost.evil.com:9090', NOT_LOCAL],
    ['http://user:secret@127.0.0.1:9090', CREDENTIALS],
    ['http://user@localhost:9090', CREDENTIALS],
    ['http://localhost:9090/?a=1', NOT_BASE],
    ['http://localhost:9090/?', NOT_BASE],
    ['http://localhost:9090/#', NOT_BASE],
    ['http://localhost:0', NOT_BASE],
  ])('refuses %j', (address, text) => {
    expect(() => normalizeLocalEndpoint(address)).toThrow(new Error(text));
  });
});
