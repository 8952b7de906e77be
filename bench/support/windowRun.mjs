// What the benchmarks in the real window share before they measure: the
// journeys' harness, loaded once the settings it reads on load are given,
// and the checks that skip a run this machine cannot make.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import { canLoad } from './machineLoad.mjs';

// The harness, the journeys' steps and the web-process look-ups, with the
// pictures of failures kept under `screenshots` in the temporary folder
// (the harness keeps them under the debug build unless told) and the keyboard
// that stamps each key as it sends it taken from beside `program`.
export async function loadWindowHarness(program, screenshots) {
  process.env.PDV_SCREENSHOT_DIR ??= join(tmpdir(), screenshots);
  if (program) process.env.PDV_KEYBOARD_BURST ??= join(dirname(program), 'keyboard_burst');
  const harness = await import('../../tests/e2e/harness.mjs');
  const { journeySteps } = await import('../../tests/e2e/journeySteps.mjs');
  const { residentKib, webProcessOf } = await import('../../tests/e2e/webProcess.mjs');
  return { ...harness, journeySteps, residentKib, webProcessOf };
}

// Prints `<step>: skipped (<why>)`, bench/run's line for a run not made, and ends it.
export function skipRun(step, why) {
  console.log(`${step}: skipped (${why})`);
  process.exit(0);
}

const has = (command) => spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;

// Skips the run unless every file of `built` is there, the driver and the
// display's key typer are installed, the load can be made when `loaded`, and
// the harness's `keyboardTypist` finds the stamping keyboard.
export function skipUnlessWindowCanRun(step, { built, loaded, keyboardTypist }) {
  for (const file of built) if (!existsSync(file)) skipRun(step, `${file} is not built`);
  if (!has('WebKitWebDriver')) skipRun(step, 'WebKitWebDriver is not installed');
  if (!has('xdotool')) skipRun(step, 'xdotool, which types the keys on the virtual display, is not installed');
  if (loaded && !canLoad()) skipRun(step, 'stress-ng, which keeps every core busy, is not installed');
  if (keyboardTypist() === null) skipRun(step, `${process.env.PDV_KEYBOARD_BURST}, which sends the keys and says when, is not built`);
}
