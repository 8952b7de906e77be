// Installs a folder's npm packages exactly as its package-lock.json pins them
// (`npm ci`), unless its node_modules already holds exactly those: npm's own
// record of what it installed (node_modules/.package-lock.json) names the
// same packages at the same versions and integrity. So the install step and
// the build, run one after the other, install the packages once.
//
//   node cmake/install_npm_packages.mjs FOLDER [NPM]   (NPM: npm's path, npm on PATH unless given)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, npmProgram = 'npm'] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node cmake/install_npm_packages.mjs FOLDER [NPM]');
  process.exit(2);
}

const packagesIn = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8')).packages ?? null;
  } catch {
    return null;
  }
};

// The packages the lock pins and npm's record of the installed ones agree:
// every installed package is pinned at the same version, source and digest,
// and every pinned one is installed unless it is optional (the builds for
// other systems are).
function installedAsLocked() {
  const locked = packagesIn(join(folder, 'package-lock.json'));
  const installed = packagesIn(join(folder, 'node_modules', '.package-lock.json'));
  if (locked === null || installed === null) return false;
  const same = Object.entries(installed).every(([name, entry]) =>
    ['version', 'resolved', 'integrity'].every((field) => entry[field] === locked[name]?.[field]));
  const complete = Object.entries(locked).every(([name, entry]) => name === '' || name in installed || entry.optional === true);
  return same && complete;
}

if (!installedAsLocked()) {
  const npm = spawnSync(npmProgram, ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: folder, stdio: 'inherit' });
  process.exit(npm.status ?? 1);
}
