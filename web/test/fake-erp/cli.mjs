// @ts-check
// Runs the fake ERP on its own, for trying the page by hand or from an
// end-to-end test: node test/fake-erp/cli.mjs [port]
//
// While it runs, "o" + Enter typed in its shell, or the signal SIGUSR2, takes
// it offline (every connection closed unanswered, as an ERP out of reach
// looks to the terminal) and, the next time, online again with the same
// records, sessions, terminals and received events: the terminal's pending
// work can then be seen delivered. Each event the terminal delivers is
// printed with the verdict it got. (SIGUSR1 would be the usual signal, but
// Node answers it by opening its debugger on a local port.)
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { startFakeErp } from './fakeErp.mjs';

const port = Number(process.argv[2] ?? 3001);
const erp = await startFakeErp({
  port,
  onSyncEvent: (event, result) => console.log(`fake ERP: received ${event?.eventType} ${event?.eventId}: ${result.status}`),
});
console.log(`fake ERP listening: ${erp.baseUrl}`);

const signalHint = `send SIGUSR2 (kill -USR2 ${process.pid})`;
const keysRead = !process.stdin.isTTY || inTerminalForeground();
console.log(`fake ERP: ${keysRead ? `type o + Enter or ${signalHint}` : signalHint} to go offline and back`);

const toggle = () => {
  erp.setOffline(!erp.isOffline());
  console.log(
    erp.isOffline()
      ? `fake ERP: offline — not answering; ${keysRead ? 'type o + Enter or send SIGUSR2' : 'send SIGUSR2'} to come back`
      : `fake ERP: online again at ${erp.baseUrl}`,
  );
};
process.on('SIGUSR2', toggle);
// Line by line, also on a terminal: the terminal keeps its own line editing
// and Ctrl-C, and a closed input only ends the keys. A run in the background
// of an interactive shell reads no keys, since a read of the terminal there
// would stop it.
if (keysRead) {
  createInterface({ input: process.stdin, terminal: false }).on('line', (line) => {
    if (line.trim().toLowerCase() === 'o') toggle();
  });
}

const stop = () => {
  void erp.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);

// Whether this process's group is the one its terminal reads for (Linux's
// process status: the group and the terminal's foreground group); taken as
// true where that cannot be read.
function inTerminalForeground() {
  try {
    const status = readFileSync('/proc/self/stat', 'utf8');
    const fields = status.slice(status.lastIndexOf(')') + 2).split(' ');
    return fields[2] === fields[5];
  } catch {
    return true;
  }
}
