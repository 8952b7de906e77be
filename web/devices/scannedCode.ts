// Cleaning scanned or typed codes. Scanners and keyboard layouts add
// invisible characters (controls, zero-width marks, stray spaces) that must
// never make two equal codes differ.

function isDroppedCodePoint(codePoint: number): boolean {
  return (
    codePoint < 32 ||
    codePoint === 127 ||
    (codePoint >= 0x200b && codePoint <= 0x200d) ||
    codePoint === 0xfeff
  );
}

/** Drops control and zero-width characters and every whitespace character; may answer "". */
export function sanitizeScannedCode(text: string): string {
  let kept = '';
  for (const character of text) {
    if (!isDroppedCodePoint(character.codePointAt(0) ?? 0)) kept += character;
  }
  return kept.replace(/\s+/gu, '');
}
