// An index from code keys to catalogue positions, built in one pass when the
// snapshot is read. A JavaScript Map of a few hundred thousand fresh strings
// costs about half of the JSON reading itself; this open-addressing table of
// typed arrays costs a fraction of that and answers a scan in microseconds.
// The keys are kept joined in one string with their offsets, so the index
// holds no object per code and crosses between threads as a few buffers.

export interface CodeIndex {
  /** Every entry's key, one after another. */
  readonly keys: string;
  /** Entry e's key is keys[keyStart[e], keyStart[e + 1]). */
  readonly keyStart: Int32Array;
  readonly positions: Int32Array;
  /** Entry number + 1 per slot, 0 for an empty slot; its length is a power of two. */
  readonly table: Int32Array;
}

/** A key's slot hash: FNV-1a over its UTF-16 code units. */
export function hashOf(key: string): number {
  let hash = 0x811c9dc5;
  for (let index = 0; index < key.length; index += 1) {
    hash ^= key.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193);
  }
  return hash >>> 0;
}

/**
 * Builds the index of entries whose keys and hashes are known already (a
 * snapshot read as it arrives hashes each key as it comes, so only the
 * table's slots are left for the end).
 */
export function codeIndexOf(keys: string, keyStart: Int32Array, positions: Int32Array, hashes: Uint32Array): CodeIndex {
  const count = positions.length;
  let size = 16;
  while (size < count * 2) size *= 2;
  const mask = size - 1;
  const table = new Int32Array(size);
  for (let entry = 0; entry < count; entry += 1) {
    let slot = hashes[entry] & mask;
    while (table[slot] !== 0) slot = (slot + 1) & mask;
    table[slot] = entry + 1;
  }
  return { keys, keyStart, positions, table };
}

/**
 * The positions holding the key, in catalogue order without repeats. Linear
 * probing keeps the entries of one key in the order they were inserted.
 */
export function lookUpCode(index: CodeIndex, key: string): number[] {
  const { keys, keyStart, positions, table } = index;
  const found: number[] = [];
  const mask = table.length - 1;
  for (let slot = hashOf(key) & mask; table[slot] !== 0; slot = (slot + 1) & mask) {
    const entry = table[slot] - 1;
    const start = keyStart[entry];
    const same = keyStart[entry + 1] - start === key.length && keys.startsWith(key, start);
    if (same && found[found.length - 1] !== positions[entry]) found.push(positions[entry]);
  }
  return found;
}
