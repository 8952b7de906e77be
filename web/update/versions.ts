/** The version this page reports as its own. */
export const APP_VERSION = '0.1.30';

/** Leading decimal digits of a piece (after white space and a sign); 0 without digits. */
function pieceNumber(piece: string): number {
  const number = Number.parseInt(piece, 10);
  return Number.isNaN(number) ? 0 : number;
}

/** Below 0 when a is older than b, 0 when equal, above 0 when newer. */
export function compareVersions(a: string, b: string): number {
  const left = a.split('.');
  const right = b.split('.');
  const length = Math.max(left.length, right.length);
  for (let index = 0; index < length; index += 1) {
    const difference = pieceNumber(left[index] ?? '0') - pieceNumber(right[index] ?? '0');
    if (difference !== 0) return difference;
  }
  return 0;
}
