// Every core of the machine kept busy while a benchmark runs "loaded", as the
// soak does: stress-ng with one worker per core, started by the benchmark
// and stopped when it ends, whatever way it ends.
import { spawn, spawnSync } from 'node:child_process';
import { availableParallelism } from 'node:os';

/** Whether stress-ng is installed. */
export const canLoad = () => spawnSync('sh', ['-c', 'command -v stress-ng']).status === 0;

/** Starts the load; gives the function that stops it (and waits until it has). */
export function startLoad() {
  const load = spawn('stress-ng', ['--cpu', String(availableParallelism()), '--cpu-load', '100', '--quiet'], { stdio: 'ignore' });
  const ended = new Promise((resolve) => load.once('exit', resolve));
  const stopNow = () => {
    if (load.exitCode === null && load.signalCode === null) load.kill('SIGTERM');
  };
  process.once('exit', stopNow);
  // A benchmark ended from outside takes its load with it.
  for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143]]) {
    process.once(signal, () => {
      stopNow();
      process.exit(code);
    });
  }
  return async () => {
    stopNow();
    await ended;
  };
}
