// The program's page process seen from outside, for journeys and benchmarks
// that end it or measure it: the WebKitWebProcess child of the program, its
// resident memory, and the program attached to a WebDriver that does not own
// it, so that a session lost with the page can be opened again on the same
// window.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';

import { SCREENSHOT_DIR, freePort, freshHome, newSession, programEnvironment, until } from './harness.mjs';

// The page processes under the program `pid` (its children, or theirs when
// the engine starts them inside a sandbox), oldest first.
export function webProcessPids(pid) {
  const listed = spawnSync('ps', ['-e', '-o', 'pid=,ppid=,args='], { encoding: 'utf8' }).stdout;
  const rows = listed
    .split('\n')
    .map((line) => /^\s*(\d+)\s+(\d+)\s+(.*)$/.exec(line))
    .filter(Boolean)
    .map(([, child, parent, args]) => ({ pid: Number(child), parent: Number(parent), args }));
  const under = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const row of rows) {
      if (under.has(row.parent) && !under.has(row.pid)) {
        under.add(row.pid);
        grew = true;
      }
    }
  }
  return rows
    .filter((row) => row.pid !== pid && under.has(row.pid) && /^\S*\/WebKitWebProcess(\s|$)/.test(row.args))
    .map((row) => row.pid)
    .sort((a, b) => a - b);
}

// The one page process of the program, waiting up to `timeout` for it to be
// there; null when none came.
export async function webProcessOf(pid, { timeout = 15000, not = [] } = {}) {
  const found = await until(
    () => {
      const pids = webProcessPids(pid).filter((child) => !not.includes(child));
      return pids.length > 0 ? pids.at(-1) : undefined;
    },
    { timeout, every: 100 },
  );
  return found ?? null;
}

// Ends the page process as a crash or the kernel's out-of-memory killer
// would (SIGKILL); gives its pid.
export function killWebProcess(webPid) {
  process.kill(webPid, 'SIGKILL');
  return webPid;
}

export const isAlive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Resident memory of a process in KiB (VmRSS), null once it is gone.
export function residentKib(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const match = /^VmRSS:\s+(\d+)\s+kB/m.exec(status);
    return match ? Number(match[1]) : null;
  } catch {
    return null;
  }
}

// A picture of the whole virtual display (the window manager's frame and
// whatever the window shows, native widgets included), taken by X itself
// rather than through the page. Saved as SCREENSHOT_DIR/<name>.png; gives
// the file and the pixels ({ width, height, rgb }) to look at.
export function screenshotDisplay(display, name) {
  const taken = spawnSync('import', ['-display', display, '-window', 'root', '-depth', '8', 'ppm:-'], {
    maxBuffer: 64 * 1024 * 1024,
  });
  if (taken.status !== 0) throw new Error(`import -window root failed: ${taken.stderr}`);
  const picture = readPpm(taken.stdout);
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const file = join(SCREENSHOT_DIR, `${name}.png`);
  writeFileSync(file, pngOf(picture));
  return { file, ...picture };
}

// A binary PPM (P6, 8 bits): "P6 <width> <height> 255" then the RGB bytes.
function readPpm(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('not an 8-bit PPM picture');
  const width = Number(header[1]);
  const height = Number(header[2]);
  return { width, height, rgb: bytes.subarray(header[0].length, header[0].length + width * height * 3) };
}

function pngOf({ width, height, rgb }) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, sum]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, no interlace
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The program started by the journey itself, with its remote-control server
// on a free loopback port, and a WebKitWebDriver that attaches to it instead
// of starting it. The driver's session ends with the page's process, the
// program does not: `reattach()` opens a new session on the same window.
//   const program = await startAttachedProgram(screen.display, binary);   // a fresh terminal
//   program.session ... ; await program.reattach();                       // same window, new session
//   await program.restart();                                              // same folders, new process
//   await program.close();                                                // ends it, removes a fresh folder
// With { home } it runs on a folder the caller keeps.
export async function startAttachedProgram(display, binary, { home: keptHome } = {}) {
  const home = keptHome ?? freshHome();
  let running = await startAttached(display, binary, home);
  return {
    home,
    dataFolder: join(home, 'data'),
    get pid() {
      return running.pid;
    },
    get session() {
      return running.session;
    },
    output: () => running.output(),
    // A new session on the same program, once the last one was lost.
    reattach: () => running.reattach(),
    async restart() {
      await running.stop();
      running = await startAttached(display, binary, home);
      return running.session;
    },
    async close() {
      await running.stop();
      if (keptHome !== undefined) return;
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
      } catch (error) {
        console.warn(`# left ${home} behind: ${error?.message ?? error}`);
      }
    },
  };
}

async function startAttached(display, binary, home) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const env = { ...programEnvironment(display, home), WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` };

  let output = '';
  const program = spawn(binary, [], { stdio: ['ignore', 'pipe', 'pipe'], env });
  program.stdout.on('data', (chunk) => (output += chunk));
  program.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => program.once('exit', (code, signal) => resolve({ code, signal })));

  const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env,
  });
  const driverExited = new Promise((resolve) => driver.once('exit', resolve));
  let driverLog = '';
  driver.stdout.on('data', (chunk) => (driverLog += chunk));
  driver.stderr.on('data', (chunk) => (driverLog += chunk));
  const base = `http://127.0.0.1:${driverPort}`;
  await until(() => fetch(`${base}/status`).then((answer) => answer.ok, () => false), { timeout: 15000, every: 100 });

  // The program's remote-control server listens once its window exists.
  const open = async () => {
    let last;
    const session = await until(
      async () => {
        try {
          return await newSession({ base, display }, binary);
        } catch (error) {
          last = error;
          return undefined;
        }
      },
      { timeout: 30000, every: 250 },
    );
    if (!session) throw new Error(`no WebDriver session on the program: ${last?.message}\n${output}\n${driverLog}`);
    return session;
  };
  let session = await open();

  return {
    pid: program.pid,
    output: () => output,
    get session() {
      return session;
    },
    async reattach() {
      await session.close();
      session = await open();
      return session;
    },
    async stop() {
      await session.close();
      driver.kill();
      program.kill();
      await exited;
      await driverExited;
    },
  };
}
