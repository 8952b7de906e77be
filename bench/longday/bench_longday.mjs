// The long-day figures: the program's automation build in the real window
// against the fake ERP, one sale after another through the real screens
// (three products scanned, F10, cash, confirmed), every 10th sale offline and
// delivered once the ERP is back. After every 50th sale it samples the
// resident memory of the program and of its page's process, the page's
// JavaScript heap where the engine reports it, and the median time of the
// online sales of those 50 (from the first scan to "finalizada"). Prints
// bench/run's lines and, with an output path, a JSON report for bench_report.
//
// usage: node bench/longday/bench_longday.mjs <automation program> [sales] [report.json]
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { KEY, startDisplay, startErp, until, untilText } from '../../tests/e2e/harness.mjs';
import { journeySteps, unitProduct } from '../../tests/e2e/journeySteps.mjs';
import { residentKib, startAttachedProgram, webProcessOf } from '../../tests/e2e/webProcess.mjs';
import { rendererIn } from '../support/renderer.mjs';

const [binary, salesText = '300', reportPath = ''] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node bench_longday.mjs <automation program> [sales] [report.json]');
  process.exit(2);
}
// The scans are typed by the keyboard built beside the program, as in the journeys.
process.env.PDV_KEYBOARD_BURST ??= join(dirname(binary), 'keyboard_burst');
const SALES = Number(salesText);
const EVERY = 50;
const OFFLINE_EVERY = 10;
const CODES = ['7890000000017', '7890000000024', '7890000000031'];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const screen = await startDisplay();
if (screen == null) {
  console.log('longday: skipped (no virtual display could start)');
  process.exit(0);
}
const erp = await startErp();
erp.state.products.push(
  unitProduct({ id: 'product-soda', name: 'Refrigerante lata 350 ml', sku: 'REF350', barcode: CODES[1], price: '1.10' }),
  unitProduct({ id: 'product-cheese', name: 'Queijo minas 1 kg', sku: 'QMI1', barcode: CODES[2], price: '30.00' }),
);
let program;
let renderer = 'renderer unknown';
const session = () => program.session;
const { clickButton, scan, signInAndActivate, fillCashOpening, invoke } = journeySteps(session);
const cartLength = () => session().execute(`return document.querySelectorAll('.cart-table tbody tr').length;`);

// The page's JavaScript heap in bytes, where the engine tells the page (WebKit does not).
const pageHeap = () =>
  session().execute('return (performance.memory && performance.memory.usedJSHeapSize) || null;').catch(() => null);

const notice = () => session().text('.pos-notice').catch(() => '');
let lastFinished = '';

// The presses the page's window has heard, counted before any of the page's
// own listeners, each with whether its button was enabled at that moment; the
// count starts with each document.
const pressesHeard = () =>
  session().execute(
    `if (!window.benchPresses) {
       window.benchPresses = [];
       window.addEventListener('mousedown', (event) => {
         const button = event.target instanceof Element ? event.target.closest('button') : null;
         window.benchPresses.push({ button: button ? button.textContent.trim() : null, enabled: button ? !button.disabled : null });
       }, true);
     }
     return window.benchPresses;`,
  );

// "Confirmar pagamento e imprimir" pressed until the page takes it. The
// counter loads its context again when the connection or the snapshot
// changes (after an offline sale, once the ERP is back), and while it loads
// the button is busy: a press then does nothing, for the cashier too, who
// presses again. So does the benchmark, saying so; a press the page heard on
// the enabled button is never repeated.
const CONFIRM = 'Confirmar pagamento e imprimir';
async function confirmPayment() {
  for (let press = 1; ; press++) {
    const before = (await pressesHeard()).length;
    await clickButton(CONFIRM, '.payment-dialog');
    const heard = await until(async () => (await pressesHeard()).slice(before).find((entry) => entry.button !== null));
    if (heard?.enabled && heard.button === CONFIRM) return;
    if (heard?.enabled) throw new Error(`the confirmation press landed on another button: ${JSON.stringify(heard)}`);
    if (press === 3) throw new Error(`the confirmation was pressed ${press} times and never taken: ${JSON.stringify(heard ?? null)}`);
    console.error(`# the confirmation press was not taken (${heard ? 'its button was busy' : 'the page never heard it'}); pressed again`);
  }
}

// One sale: three scans, F10, the cash row as offered, confirmed; its time
// runs from the first scan to the notice of this sale finished (the last
// sale's notice may still be up, so the sale's number tells them apart).
async function oneSale(offline) {
  await session().press(KEY.F1);
  const start = Date.now();
  for (let i = 0; i < CODES.length; i++) {
    await scan(CODES[i]);
    const added = await until(async () => (await cartLength()) === i + 1, { every: 20 });
    if (!added) throw new Error(`the scan of ${CODES[i]} never reached the cart`);
  }
  await session().press(KEY.F10);
  await until(() => session().exists('.payment-dialog'), { timeout: 30000, every: 20 });
  await confirmPayment();
  const finished = offline ? /Venda (\S+) concluída offline/ : /Venda (\S+) finalizada/;
  const number = await until(
    async () => {
      const found = finished.exec(await notice());
      return found && found[1] !== lastFinished ? found[1] : undefined;
    },
    { timeout: 60000, every: 20 },
  );
  if (!number) throw new Error(`the sale never finished; the notice says ${JSON.stringify(await notice())}`);
  const took = Date.now() - start;
  lastFinished = number;
  // The next sale begins when the cashier's would: once the finalizing cover
  // has gone (after the notice the receipt still prints and the counter
  // reloads, and then the counter starts a new sale, clearing its search
  // field; keys typed before that are lost with it).
  const ready = await until(
    async () => !(await session().exists('.pos-finalizing')) && !(await session().exists('.payment-dialog')),
    { timeout: 60000 },
  );
  if (!ready) throw new Error(`sale ${number} never gave the counter back`);
  return took;
}

async function goOffline() {
  erp.fail('unreachable');
  await session().press(KEY.F9);
  await untilText(session(), 'Modo offline', { css: '.terminal-header', timeout: 60000 });
}

async function backOnlineAndDelivered(deliveredBefore) {
  erp.fail(null);
  await session().press(KEY.F9);
  await untilText(session(), 'API online', { css: '.terminal-header', timeout: 60000 });
  const delivered = await until(
    () => erp.state.sync.received.filter((event) => event.eventType === 'SALE_COMPLETED').length > deliveredBefore,
    { timeout: 120000, every: 200 },
  );
  if (!delivered) throw new Error('the offline sale was never delivered');
}

const samples = [];
let failure = null;
try {
  program = await startAttachedProgram(screen.display, binary);
  await untilText(session(), 'Entrar no terminal', { timeout: 60000 });
  await signInAndActivate(erp);
  await untilText(session(), 'Caixa fechado', { css: '.pos-nav', timeout: 30000 });
  await fillCashOpening('100');
  await clickButton('Confirmar abertura', '.cash-screen');
  await untilText(session(), 'Caixa aberto · Ana Operadora', { css: '.pos-nav', timeout: 30000 });
  await session().press(KEY.F3);
  await until(() => session().exists('#pos-search'), { timeout: 30000 });

  let times = [];
  for (let sale = 1; sale <= SALES; sale++) {
    const offline = sale % OFFLINE_EVERY === 0;
    if (offline) {
      const deliveredBefore = erp.state.sync.received.filter((event) => event.eventType === 'SALE_COMPLETED').length;
      await goOffline();
      await oneSale(true);
      await backOnlineAndDelivered(deliveredBefore);
    } else {
      times.push(await oneSale(false));
    }
    if (sale % EVERY === 0 || sale === SALES) {
      const web = await webProcessOf(program.pid, { timeout: 1000 });
      samples.push({
        sale,
        programKib: residentKib(program.pid),
        webKib: web ? residentKib(web) : null,
        heapBytes: await pageHeap(),
        medianSaleMs: median(times),
        pending: (await invoke('get_sync_status')).pending,
      });
      const last = samples.at(-1);
      console.error(
        `# sale ${sale}: program ${last.programKib} KiB, page ${last.webKib} KiB, heap ${last.heapBytes ?? 'not reported'}, median sale ${last.medianSaleMs} ms`,
      );
      times = [];
    }
  }
} catch (error) {
  failure = error;
  await session()?.screenshot('longday-failure').then((file) => console.error(`# the window at the failure: ${file}`), () => {});
} finally {
  renderer = rendererIn(program?.output());
  await program?.close().catch(() => {});
  await erp.close();
  screen.stop();
}

if (failure) {
  console.log(`longday: failed after ${samples.at(-1)?.sale ?? 0} sales: ${failure.message}`);
  console.error(failure.stack);
  process.exit(1);
}

console.log(`longday/renderer: ${renderer}`);
const mib = (kib) => (kib == null ? 'not measured' : `${(kib / 1024).toFixed(1)} MiB`);
for (const sample of samples) {
  console.log(
    `longday at sale ${sample.sale}: program ${mib(sample.programKib)} resident, page process ${mib(sample.webKib)} resident, ` +
      `page heap ${sample.heapBytes == null ? 'not reported by the engine' : `${(sample.heapBytes / 1048576).toFixed(1)} MiB`}, ` +
      `median sale ${sample.medianSaleMs.toFixed(0)} ms`,
  );
}

// bench_report's input: one entry per figure and sample, as Google Benchmark writes them.
if (reportPath) {
  const benchmarks = samples
    .flatMap((sample) => [
      { name: `longday_program_rss/sale:${sample.sale}`, run_type: 'iteration', value: sample.programKib, unit: 'KiB' },
      { name: `longday_page_rss/sale:${sample.sale}`, run_type: 'iteration', value: sample.webKib, unit: 'KiB' },
      { name: `longday_sale_time/sale:${sample.sale}`, run_type: 'iteration', value: sample.medianSaleMs, unit: 'ms' },
    ])
    .filter((entry) => entry.value != null);
  writeFileSync(reportPath, JSON.stringify({ context: { sales: SALES }, benchmarks }, null, 1));
}
