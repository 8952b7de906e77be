// Checks the shape the host embeds: one page, one module script and one
// style sheet under assets/, referenced relatively, and no inline script.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dist = new URL('../dist/', import.meta.url).pathname;
const assets = readdirSync(join(dist, 'assets'));
const scripts = assets.filter((name) => name.endsWith('.js'));
const sheets = assets.filter((name) => name.endsWith('.css'));
const page = readFileSync(join(dist, 'index.html'), 'utf8');

const problems = [];
if (scripts.length !== 1) problems.push(`expected one script under assets/, found ${scripts.length}`);
if (sheets.length !== 1) problems.push(`expected one style sheet under assets/, found ${sheets.length}`);
for (const name of [...scripts, ...sheets]) {
  if (!page.includes(`"./assets/${name}"`)) problems.push(`index.html does not refer to ./assets/${name}`);
}
if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(page)) problems.push('index.html holds an inline script');
if (/<style[\s>]/i.test(page)) problems.push('index.html holds an inline style element');

if (problems.length > 0) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log(`dist ok: ${scripts[0]}, ${sheets[0]}`);
