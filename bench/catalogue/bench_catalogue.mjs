#!/usr/bin/env node
// The page's offline catalogue over the benchmarks' sample snapshot (100 000
// products, two barcodes each), as its worker runs it (the compact catalogue
// and the snapshot stream of web/pos/offline/), measured beside plain
// baselines in the same run, taking the two sides in turns:
//   - a keystroke's name search (searchCompact), against a plain loop over
//     the same names;
//   - a scan's exact barcode (searchCompact), against a plain loop over the
//     same barcodes;
//   - reading the stored snapshot into the catalogue (its UTF-8, as the host
//     hands it to the worker, read by readSnapshotBytes), against JSON.parse
//     of its text.
// Prints bench/run's lines: "name: value unit (ratio R against baseline)",
// one "goal:" line per goal and a summary line.
//   node bench/catalogue/bench_catalogue.mjs <bench_sample_snapshot program> [products]

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..', 'web');
const [printer, productsArgument] = process.argv.slice(2);
if (!printer) {
  console.error('usage: bench_catalogue.mjs <bench_sample_snapshot> [products]');
  process.exit(2);
}
const productCount = Number(productsArgument ?? 100_000);

// The worker's catalogue modules and the scanner's code cleaning as the page
// builds them, bundled for Node by the page's own bundler.
async function loadCatalogueModule(folder) {
  const { build } = await import(pathToFileURL(join(web, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href);
  const entry = join(folder, '..', 'entry.ts');
  writeFileSync(
    entry,
    `export { searchCompact } from ${JSON.stringify(join(web, 'pos', 'offline', 'compactCatalogue.ts'))};\n` +
      `export { readSnapshotBytes } from ${JSON.stringify(join(web, 'pos', 'offline', 'snapshotStream.ts'))};\n` +
      `export { sanitizeScannedCode } from ${JSON.stringify(join(web, 'devices', 'scannedCode.ts'))};\n`,
  );
  await build({
    configFile: false,
    root: web,
    logLevel: 'silent',
    build: {
      outDir: folder,
      emptyOutDir: true,
      minify: false,
      lib: { entry, formats: ['es'], fileName: () => 'catalogue.mjs' },
    },
  });
  return import(pathToFileURL(join(folder, 'catalogue.mjs')).href);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Median milliseconds of each side, the two taken in turns, `rounds` times over the inputs. */
function measurePair(rounds, inputs, measured, baseline) {
  const times = { measured: [], baseline: [] };
  let sink = 0;
  for (let round = 0; round < rounds; round += 1) {
    for (const input of inputs) {
      const order = round % 2 === 0 ? ['measured', 'baseline'] : ['baseline', 'measured'];
      for (const side of order) {
        const run = side === 'measured' ? measured : baseline;
        const start = process.hrtime.bigint();
        sink += run(input);
        times[side].push(Number(process.hrtime.bigint() - start) / 1e6);
      }
    }
  }
  if (sink < 0) console.error(sink); // keeps the results alive
  return { measured: median(times.measured), baseline: median(times.baseline) };
}

function number(value) {
  if (value >= 100) return value.toFixed(0);
  if (value >= 10) return value.toFixed(1);
  return value.toFixed(2);
}

const folder = mkdtempSync(join(tmpdir(), 'pdv-catalogue-bench-'));
try {
  const snapshotFile = join(folder, 'snapshot.json');
  execFileSync(printer, [snapshotFile, String(productCount)], { stdio: ['ignore', 'ignore', 'inherit'] });
  const bytes = new Uint8Array(readFileSync(snapshotFile));
  const text = new TextDecoder().decode(bytes);
  const { readSnapshotBytes, sanitizeScannedCode, searchCompact } = await loadCatalogueModule(join(folder, 'module'));

  const { catalogue } = readSnapshotBytes(bytes, 'stored');
  // The baselines' own copy: the parsed products and their names lower-cased as the catalogue compares them.
  const products = JSON.parse(text).products;
  const names = products.map((product) => (typeof product.name === 'string' ? product.name.toLowerCase() : ''));

  // Fragments as a cashier types them, letter by letter, and codes spread over the catalogue.
  const fragments = ['a', 'ar', 'arr', 'arroz', 'arroz f', 'feijão', 'café 0', 'macarrão 01', '000123', 'nada assim'];
  const codes = [];
  for (let index = 0; index < 50; index += 1) {
    const product = products[Math.floor((index * products.length) / 50 + 17) % products.length];
    codes.push(product.barcodes[index % 2].code);
  }
  codes.push('7899999999999'); // a code the shop does not sell

  const search = measurePair(
    15,
    fragments,
    (fragment) => {
      const { exact, hits } = searchCompact(catalogue, fragment, sanitizeScannedCode(fragment));
      return exact === undefined ? hits.length : 1;
    },
    (fragment) => {
      const lower = fragment.toLocaleLowerCase('pt-BR');
      const hits = [];
      for (let index = 0; index < names.length; index += 1) if (names[index].includes(lower)) hits.push(products[index]);
      return hits.length;
    },
  );
  const barcode = measurePair(
    20,
    codes,
    (code) => (searchCompact(catalogue, code, code).exact ? 1 : 0),
    (code) => {
      for (const product of products) for (const entry of product.barcodes) if (entry.code === code) return 1;
      return 0;
    },
  );
  const reading = measurePair(
    7,
    [{ bytes, text }],
    (input) => readSnapshotBytes(input.bytes, 'stored').header.productCount,
    (input) => JSON.parse(input.text).products.length,
  );

  const figures = [
    { name: `offline_catalogue/name_search/products:${productCount}`, value: search.measured, unit: 'ms median', ratio: search.measured / search.baseline },
    { name: `offline_catalogue/exact_barcode/products:${productCount}`, value: barcode.measured * 1000, unit: 'us median', ratio: barcode.measured / barcode.baseline },
    { name: `offline_catalogue/read_snapshot/products:${productCount}`, value: reading.measured, unit: 'ms median', ratio: reading.measured / reading.baseline },
  ];
  for (const figure of figures) {
    console.log(`${figure.name}: ${number(figure.value)} ${figure.unit} (ratio ${number(figure.ratio)} against baseline)`);
  }
  const goals = [
    { text: 'offline name search within one frame (16 ms) at the median', met: search.measured <= 16, detail: `${figures[0].name} ${number(search.measured)} ms` },
    { text: 'offline exact barcode within 1 ms at the median', met: barcode.measured <= 1, detail: `${figures[1].name} ${number(barcode.measured * 1000)} us` },
    { text: 'reading the snapshot into the catalogue within 1.5x JSON.parse', met: reading.measured <= 1.5 * reading.baseline, detail: `${figures[2].name} ${number(figures[2].ratio)}x baseline` },
  ];
  for (const goal of goals) console.log(`goal: ${goal.text}: ${goal.met ? 'met' : 'MISSED'} (${goal.detail})`);
  const missed = goals.filter((goal) => !goal.met).map((goal) => goal.text);
  console.log(`summary: ${goals.length - missed.length} of ${goals.length} goals met${missed.length ? `; missed: ${missed.join('; ')}` : ''}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
