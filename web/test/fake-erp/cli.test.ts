// @vitest-environment node
// The fake ERP run on its own, as a person trying the terminal runs it: its
// offline switch, typed ("o" + Enter) and by signal, keeps what it holds.

import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterEach, expect, it } from 'vitest';
import { OPERATOR } from './seed.mjs';

const CLI = fileURLToPath(new URL('./cli.mjs', import.meta.url));

let child: ChildProcessWithoutNullStreams | undefined;
afterEach(async () => {
  if (child && child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await once(child, 'exit');
  }
  child = undefined;
});

// The fake on a free port; `line` waits for the next printed line that matches.
function startCli() {
  const started = spawn(process.execPath, [CLI, '0'], { stdio: ['pipe', 'pipe', 'pipe'] });
  child = started;
  const seen: string[] = [];
  const waiting: { pattern: RegExp; resolve: (line: string) => void }[] = [];
  createInterface({ input: started.stdout }).on('line', (text) => {
    const index = waiting.findIndex((entry) => entry.pattern.test(text));
    if (index >= 0) waiting.splice(index, 1)[0].resolve(text);
    else seen.push(text);
  });
  const line = (pattern: RegExp) =>
    new Promise<string>((resolve) => {
      const index = seen.findIndex((text) => pattern.test(text));
      if (index >= 0) resolve(seen.splice(index, 1)[0]);
      else waiting.push({ pattern, resolve });
    });
  return { child: started, line };
}

it('goes offline and back by its key and its signal, with the same session and the events it received', async () => {
  const cli = startCli();
  const baseUrl = (await cli.line(/^fake ERP listening: /)).replace('fake ERP listening: ', '');
  expect(await cli.line(/to go offline and back$/)).toBe(
    `fake ERP: type o + Enter or send SIGUSR2 (kill -USR2 ${cli.child.pid}) to go offline and back`,
  );
  const login = await fetch(`${baseUrl}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(OPERATOR),
  });
  const { accessToken } = (await login.json()) as { accessToken: string };
  const headers = { authorization: `Bearer ${accessToken}`, 'content-type': 'application/json' };
  const push = (eventId: string) =>
    fetch(`${baseUrl}/sync/events`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ events: [{ eventId, eventType: 'SALE_COMPLETED', idempotencyKey: `key-${eventId}` }] }),
    });

  await push('event-1');
  expect(await cli.line(/^fake ERP: received /)).toBe('fake ERP: received SALE_COMPLETED event-1: APPLIED');

  const switches: [string, () => void][] = [
    ['the key', () => cli.child.stdin.write('o\n')],
    ['the signal', () => cli.child.kill('SIGUSR2')],
  ];
  for (const [name, flip] of switches) {
    flip();
    expect(await cli.line(/^fake ERP: offline/), name).toBe(
      'fake ERP: offline — not answering; type o + Enter or send SIGUSR2 to come back',
    );
    await expect(fetch(`${baseUrl}/health`), name).rejects.toThrow();
    flip();
    expect(await cli.line(/^fake ERP: online again/), name).toBe(`fake ERP: online again at ${baseUrl}`);
    expect((await fetch(`${baseUrl}/companies`, { headers })).status, name).toBe(200);
  }

  await push('event-1');
  expect(await cli.line(/^fake ERP: received /)).toBe('fake ERP: received SALE_COMPLETED event-1: DUPLICATE');

  cli.child.kill('SIGTERM');
  const [code] = await once(cli.child, 'exit');
  expect(code).toBe(0);
});
