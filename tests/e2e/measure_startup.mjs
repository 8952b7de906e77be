// Measures, over several starts of the automation build, the time from the
// process's start to the page's first paint and to the first `bootstrap`
// answered through the bridge. Not a test: it prints the figures.
//
// usage: node tests/e2e/measure_startup.mjs <automation binary> [runs]
import { startDisplay, startDriver } from './harness.mjs';
import { median, timeOneStart } from './startup_timing.mjs';

const [binary, runsText = '5'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node measure_startup.mjs <automation binary> [runs]');
  process.exit(2);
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
    rows.push({ run, ...(await timeOneStart(driver, binary)) });
  }
} finally {
  driver.stop();
  screen.stop();
}
console.table(rows);
console.log(
  `median: first paint ${median(rows.map((r) => r.firstPaintMs))} ms, ` +
    `bootstrap answered ${median(rows.map((r) => r.bootstrapAnsweredMs))} ms`,
);
