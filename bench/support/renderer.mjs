// The GL renderer a window figure ran on, as the program says it at start:
// one line on its standard error,
//   graphics: GL renderer "<name>", accelerated compositing on|off
// which reaches the benchmark through the driver that started the program.
// A program that does not say it is "renderer unknown".
const SAID = /graphics: GL renderer "([^"]*)", accelerated compositing (on|off)/;

/** The renderer named in `log` (the driver's output), or "renderer unknown". */
export function rendererIn(log) {
  const said = SAID.exec(log ?? '');
  return said ? `GL renderer "${said[1]}", accelerated compositing ${said[2]}` : 'renderer unknown';
}

/** Every renderer seen over a run, in the order first seen, as one text for the figures. */
export function renderersText(seen) {
  const distinct = [...new Set(seen)];
  return distinct.length === 0 ? 'renderer unknown' : distinct.join('; ');
}
