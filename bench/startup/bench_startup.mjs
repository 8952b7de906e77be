// The start-up figure: the program's automation build against the minimal
// WebKitGTK window beside this script (minimal_window.c), started in turns
// through the same WebKitWebDriver on one virtual display, from the
// process's start to the first paint and to `bootstrap` answered. Prints
// bench/run's lines. With no display it says the figure was skipped.
//
// Given the folder of the program's built page, the minimal window is also
// started on that page: the difference between that start and the
// one-line page's is what the page itself costs (its script loaded, parsed
// and run, its first screen drawn), and the program's start against it is
// what the host adds.
//
// usage: node bench/startup/bench_startup.mjs <program> <minimal window> [page folder] [rounds]
import { startDisplay, startDriver } from '../../tests/e2e/harness.mjs';
import { rendererIn } from '../support/renderer.mjs';
import { median, timeOneStart } from '../../tests/e2e/startup_timing.mjs';

const [program, baseline, pageFolder = '', roundsText = '15'] = process.argv.slice(2);
if (!program || !baseline) {
  console.error('usage: node bench_startup.mjs <program> <minimal window> [page folder] [rounds]');
  process.exit(2);
}

const number = (value) => (value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2));

const screen = await startDisplay();
if (screen == null) {
  console.log('startup: skipped (no virtual display could start)');
  process.exit(0);
}
const driver = await startDriver(screen.display);
// Each kind of start: its name, its runs, how it is started.
const starts = [
  { name: 'program', runs: [], start: () => timeOneStart(driver, program) },
  { name: 'one-line page', runs: [], start: () => timeOneStart(driver, baseline) },
];
if (pageFolder) starts.push({ name: 'same page', runs: [], start: () => timeOneStart(driver, baseline, [pageFolder]) });
try {
  // One start of each first, not counted: it fills the system's file cache
  // and the program creates its database.
  for (const kind of starts) await kind.start();
  // In turns, the order turned every round, so a slow spell of the machine
  // falls on every side.
  for (let round = 0; round < Number(roundsText); round++) {
    for (let i = 0; i < starts.length; i++) {
      const kind = starts[(i + round) % starts.length];
      kind.runs.push(await kind.start());
    }
  }
} finally {
  driver.stop();
  screen.stop();
}
const [measured, reference, samePage] = starts.map((kind) => kind.runs);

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
// Only the program says its renderer; the minimal window beside it says nothing.
const renderer = rendererIn(driver.log());
console.log(`startup/renderer: ${renderer}`);
for (const figure of figures) {
  console.log(`${figure.name}: ${number(figure.value)} ms median (ratio ${number(figure.ratio)} against baseline)`);
}
// Not goals: where the difference lies, the page's share and the host's.
if (samePage) {
  for (const [name, field] of [
    ['first paint', 'firstPaintMs'],
    ['bootstrap answered', 'bootstrapAnsweredMs'],
  ]) {
    const page = median(samePage.map((run) => run[field]));
    const oneLine = median(reference.map((run) => run[field]));
    const ours = median(measured.map((run) => run[field]));
    console.log(`the page's own cost to ${name}: ${number(page - oneLine)} ms median (the minimal window on the program's page against the one-line page)`);
    console.log(`the host's own cost to ${name}: ${number(ours - page)} ms median (ratio ${number(ours / page)} against the minimal window on the same page)`);
  }
}
const met = figures.every((figure) => figure.ratio <= 1.2);
const detail = figures.map((figure) => `${figure.name} ${number(figure.ratio)}x baseline`).join(', ');
console.log(`goal: start-up within 1.2x of a minimal WebKitGTK window: ${met ? 'met' : 'MISSED'} (${detail}; ${renderer})`);
console.log(`summary: ${met ? 1 : 0} of 1 goals met${met ? '' : '; missed: start-up within 1.2x of a minimal WebKitGTK window'}`);
