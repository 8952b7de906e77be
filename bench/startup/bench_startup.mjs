// The start-up figure: the program's automation build against the minimal
// WebKitGTK window beside this script (minimal_window.c), started in turns
// through the same WebKitWebDriver on one virtual display, from the
// process's start to the first paint and to `bootstrap` answered. Prints
// bench/run's lines. With no display it says the figure was skipped.
//
// usage: node bench/startup/bench_startup.mjs <program> <minimal window> [rounds]
import { startDisplay, startDriver } from '../../tests/e2e/harness.mjs';
import { median, timeOneStart } from '../../tests/e2e/startup_timing.mjs';

const [program, baseline, roundsText = '7'] = process.argv.slice(2);
if (!program || !baseline) {
  console.error('usage: node bench_startup.mjs <program> <minimal window> [rounds]');
  process.exit(2);
}

const number = (value) => (value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2));

const screen = await startDisplay();
if (screen == null) {
  console.log('startup: skipped (no virtual display could start)');
  process.exit(0);
}
const driver = await startDriver(screen.display);
const measured = [];
const reference = [];
try {
  // One start of each first, not counted: it fills the system's file cache
  // and the program creates its database.
  await timeOneStart(driver, program);
  await timeOneStart(driver, baseline);
  // In turns, the order swapped every round, so a slow spell of the machine
  // falls on both sides.
  for (let round = 0; round < Number(roundsText); round++) {
    if (round % 2 === 0) {
      measured.push(await timeOneStart(driver, program));
      reference.push(await timeOneStart(driver, baseline));
    } else {
      reference.push(await timeOneStart(driver, baseline));
      measured.push(await timeOneStart(driver, program));
    }
  }
} finally {
  driver.stop();
  screen.stop();
}

const refused = measured.find((run) => run.bootstrap !== 'result');
if (refused) console.error(`(the program's bootstrap was ${refused.bootstrap})`);
const figures = [
  ['startup to first paint', 'firstPaintMs'],
  ['startup to bootstrap answered', 'bootstrapAnsweredMs'],
].map(([name, field]) => {
  const value = median(measured.map((run) => run[field]));
  const base = median(reference.map((run) => run[field]));
  return { name, value, ratio: value / base };
});
for (const figure of figures) {
  console.log(`${figure.name}: ${number(figure.value)} ms median (ratio ${number(figure.ratio)} against baseline)`);
}
const met = figures.every((figure) => figure.ratio <= 1.2);
const detail = figures.map((figure) => `${figure.name} ${number(figure.ratio)}x baseline`).join(', ');
console.log(`goal: start-up within 1.2x of a minimal WebKitGTK window: ${met ? 'met' : 'MISSED'} (${detail})`);
console.log(`summary: ${met ? 1 : 0} of 1 goals met${met ? '' : '; missed: start-up within 1.2x of a minimal WebKitGTK window'}`);
