// A program's own clock, read from /proc: when its process started, and how
// much CPU it has used, so a start is timed from the process's own start and
// a benchmark can wait until the program has gone idle.
import { readFileSync } from 'node:fs';

const statFields = (pid) => {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
};

/** Epoch milliseconds at which `pid` started (10 ms resolution). */
export function processStartEpochMs(pid) {
  const startTicks = Number(statFields(pid)[19]);
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - uptimeSeconds * 1000 + startTicks * 10;
}

/** CPU time (10 ms ticks) the process has used. */
export function cpuTicks(pid) {
  const fields = statFields(pid);
  return Number(fields[11]) + Number(fields[12]); // utime, stime
}
