// Measures, over several starts of the automation build, the time from the
// process's start to the page's first paint and to the first `bootstrap`
// answered through the bridge. Not a test: it prints the figures.
//
// usage: node tests/e2e/measure_startup.mjs <automation binary> [runs]
import { readFileSync } from 'node:fs';

import { newSession, programPid, startDisplay, startDriver, until } from './harness.mjs';

const [binary, runsText = '5'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node measure_startup.mjs <automation binary> [runs]');
  process.exit(2);
}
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

const screen = await startDisplay();
if (screen == null) {
  console.error('the virtual display (Xvfb) could not start');
  process.exit(1);
}
const driver = await startDriver(screen.display);
const rows = [];
try {
  for (let run = 1; run <= Number(runsText); run++) {
    const session = await newSession(driver, binary);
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
    rows.push({
      run,
      firstPaintMs: Math.round(paint - started),
      bootstrapAnsweredMs: Math.round(answer.at - started),
      bootstrap: answer.ok ? 'result' : `refused: ${answer.error}`,
    });
    await session.close();
    await until(() => {
      try {
        readFileSync(`/proc/${pid}/stat`);
        return false;
      } catch {
        return true;
      }
    });
  }
} finally {
  driver.stop();
  screen.stop();
}
console.table(rows);
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(
  `median: first paint ${median(rows.map((r) => r.firstPaintMs))} ms, ` +
    `bootstrap answered ${median(rows.map((r) => r.bootstrapAnsweredMs))} ms`,
);
