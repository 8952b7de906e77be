// The test page's engine writes every failed answer and dropped connection
// to the process's own console, as a browser's developer tools would. The
// tests provoke those on purpose against the fake ERP; keep them out of the
// report and let everything else through.
import nodeConsole from 'node:console';

const expectedNoise = [
  /^(GET|POST|PUT|PATCH|DELETE) http:\/\/127\.0\.0\.1:\d+\/\S* \d{3} /,
  /^Error: (socket hang up|read ECONNRESET|connect ECONNRESET|connect ECONNREFUSED)/,
];

const printError = nodeConsole.error.bind(nodeConsole);
nodeConsole.error = (...values: unknown[]) => {
  const text = values.map((value) => (value instanceof Error ? `Error: ${value.message}` : String(value))).join(' ');
  if (expectedNoise.some((pattern) => pattern.test(text))) return;
  printError(...values);
};
