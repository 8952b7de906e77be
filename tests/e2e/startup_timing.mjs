// One start of a window program under WebKitWebDriver, timed from the
// process's start to the page's first paint and to the first
// `window.pdvHost.invoke('bootstrap')` answered. Used by measure_startup.mjs
// and by the start-up benchmark (bench/startup).
import { readFileSync } from 'node:fs';

import { newSession, programPid, until } from './harness.mjs';

const ticksPerSecond = 100; // USER_HZ on Linux

// Epoch milliseconds at which `pid` started, from /proc (10 ms resolution).
function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]); // field 22 of the whole line
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const bootEpochMs = Date.now() - uptimeSeconds * 1000;
  return bootEpochMs + (startTicks / ticksPerSecond) * 1000;
}

// Starts `binary` (with `args`) through `driver`, times it, closes it and
// waits until its process is gone. Gives { firstPaintMs,
// bootstrapAnsweredMs, bootstrap }.
export async function timeOneStart(driver, binary, args = []) {
  const session = await newSession(driver, binary, args);
  const pid = programPid(driver.driverPid, binary);
  const started = processStartEpochMs(pid);
  const answer = await session.executeAsync(`const done = arguments[0];
    window.pdvHost.invoke('bootstrap', {}).then(
      (value) => done({ at: Date.now(), ok: true }),
      (error) => done({ at: Date.now(), ok: false, error: String(error) }));`);
  const paint = await until(() =>
    session.execute(`const entry = performance.getEntriesByType('paint')
        .find((e) => e.name === 'first-contentful-paint') || performance.getEntriesByType('paint')[0];
      return entry ? performance.timeOrigin + entry.startTime : undefined;`),
  );
  await session.close();
  await until(() => {
    try {
      readFileSync(`/proc/${pid}/stat`);
      return false;
    } catch {
      return true;
    }
  });
  return {
    firstPaintMs: Math.round(paint - started),
    bootstrapAnsweredMs: Math.round(answer.at - started),
    bootstrap: answer.ok ? 'result' : `refused: ${answer.error}`,
  };
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
