// @ts-check
// Runs the fake ERP on its own, for trying the page by hand or from an
// end-to-end test: node test/fake-erp/cli.mjs [port]
import { startFakeErp } from './fakeErp.mjs';

const port = Number(process.argv[2] ?? 3001);
const erp = await startFakeErp({ port });
console.log(`fake ERP listening: ${erp.baseUrl}`);
const stop = () => {
  void erp.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
