// Checks the shape the host embeds: one page, one module script and one
// style sheet under assets/, referenced relatively, and no inline script;
// beside them only worker scripts (assets/*Worker-[hash].js), each started
// by the module script from the page's own origin; and apart from the page,
// the host's bridge script (host/bridge.js, one classic script the host
// injects itself) with the wire it was built with (host/bridge-wire.json).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dist = new URL('../dist/', import.meta.url).pathname;
const assets = readdirSync(join(dist, 'assets'));
const workers = assets.filter((name) => /^[A-Za-z]+Worker-[\w-]+\.js$/.test(name));
const scripts = assets.filter((name) => name.endsWith('.js') && !workers.includes(name));
const sheets = assets.filter((name) => name.endsWith('.css'));
const page = readFileSync(join(dist, 'index.html'), 'utf8');

const problems = [];
if (scripts.length !== 1) problems.push(`expected one script under assets/, found ${scripts.length}`);
if (sheets.length !== 1) problems.push(`expected one style sheet under assets/, found ${sheets.length}`);
for (const name of [...scripts, ...sheets]) {
  if (!page.includes(`"./assets/${name}"`)) problems.push(`index.html does not refer to ./assets/${name}`);
}
const module = scripts.length === 1 ? readFileSync(join(dist, 'assets', scripts[0]), 'utf8') : '';
for (const name of workers) {
  if (page.includes(name)) problems.push(`index.html loads the worker script ${name} itself`);
  if (!module.includes(name)) problems.push(`the module script does not start ${name}`);
}
const bridgePath = join(dist, 'host', 'bridge.js');
if (!existsSync(bridgePath) || !existsSync(join(dist, 'host', 'bridge-wire.json'))) {
  problems.push('no host/bridge.js and host/bridge-wire.json');
} else {
  const bridge = readFileSync(bridgePath, 'utf8');
  if (/^\s*(import|export)\b/m.test(bridge)) problems.push('host/bridge.js is a module, not a classic script');
  if (page.includes('bridge.js')) problems.push('index.html loads the bridge script itself');
}
if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(page)) problems.push('index.html holds an inline script');
if (/<style[\s>]/i.test(page)) problems.push('index.html holds an inline style element');

if (problems.length > 0) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log(`dist ok: ${scripts[0]}, ${sheets[0]}${workers.length > 0 ? `, workers ${workers.join(', ')}` : ''}, host/bridge.js`);
