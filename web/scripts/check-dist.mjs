// Checks the shape the host embeds: one page, one module script and one
// style sheet under assets/, referenced relatively, and no inline script;
// beside them only worker scripts (assets/*Worker-[hash].js), each started
// by the module script from the page's own origin.
import { readdirSync, readFileSync } from 'node:fs';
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
if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(page)) problems.push('index.html holds an inline script');
if (/<style[\s>]/i.test(page)) problems.push('index.html holds an inline style element');

if (problems.length > 0) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log(`dist ok: ${scripts[0]}, ${sheets[0]}${workers.length > 0 ? `, workers ${workers.join(', ')}` : ''}`);
