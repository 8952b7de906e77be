// Draws the brand images and the window icon. Run it after changing a shape:
//   node web/scripts/make-brand.mjs
// Writes web/brand/*.png (served by the page) and src/app/icons/32x32.{png,rgba}
// (the window icon compiled into the host). The output is committed.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const TEAL = [0x12, 0xa1, 0x9a];
const WHITE = [0xff, 0xff, 0xff];
const NAVY = [0x07, 0x11, 0x1e];

/** @typedef {number[]} Colour */
/** A shape as a distance function: negative inside. @typedef {(x: number, y: number) => number} Shape */
/** @typedef {{ shape: Shape, colour: Colour }} Layer */

// ---- shapes as distance functions (negative inside), in pixels ----
/** @param {number} ax @param {number} ay @param {number} bx @param {number} by @param {number} radius @returns {Shape} */
function segment(ax, ay, bx, by, radius) {
  const dx = bx - ax;
  const dy = by - ay;
  const length2 = dx * dx + dy * dy;
  return (x, y) => {
    const t = length2 === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / length2));
    return Math.hypot(x - ax - t * dx, y - ay - t * dy) - radius;
  };
}
/** @param {number} cx @param {number} cy @param {number} radius @param {number} half @returns {Shape} */
function ring(cx, cy, radius, half) {
  return (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - radius) - half;
}
// The outline (half-thickness `half`) of a box with rounded corners, given by its centre line.
/** @param {number} x0 @param {number} y0 @param {number} x1 @param {number} y1 @param {number} radius @param {number} half @returns {Shape} */
function boxOutline(x0, y0, x1, y1, radius, half) {
  const cx = (x0 + x1) / 2;
  const cy = (y0 + y1) / 2;
  return (x, y) => {
    const qx = Math.abs(x - cx) - ((x1 - x0) / 2 - radius);
    const qy = Math.abs(y - cy) - ((y1 - y0) / 2 - radius);
    const inside = Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radius;
    return Math.abs(inside) - half;
  };
}
/** @param {number} x0 @param {number} y0 @param {number} size @param {number} radius @returns {Shape} */
function roundedSquare(x0, y0, size, radius) {
  return (x, y) => {
    const qx = Math.abs(x - (x0 + size / 2)) - (size / 2 - radius);
    const qy = Math.abs(y - (y0 + size / 2)) - (size / 2 - radius);
    return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radius;
  };
}
const union = (/** @type {Shape[]} */ ...shapes) => /** @type {Shape} */ (x, y) => Math.min(...shapes.map((shape) => shape(x, y)));

// The mark: a ring around a T, in a square of side `s` at (ox, oy).
/** @param {number} ox @param {number} oy @param {number} s @returns {Shape} */
function mark(ox, oy, s) {
  const p = (/** @type {number} */ u) => u * s;
  return union(
    ring(ox + p(0.5), oy + p(0.5), p(0.4), p(0.045)),
    segment(ox + p(0.31), oy + p(0.37), ox + p(0.69), oy + p(0.37), p(0.05)),
    segment(ox + p(0.5), oy + p(0.37), ox + p(0.5), oy + p(0.7), p(0.05)),
  );
}

// The wordmark "TORVIN": letters of strokes, cap height h, stroke half-width w.
/** @param {number} ox @param {number} baseline @param {number} h @param {number} w @returns {Shape} */
function wordmark(ox, baseline, h, w) {
  const top = baseline - h;
  const letterWidth = h * 0.52;
  const gap = h * 0.2;
  /** @type {Shape[]} */
  const shapes = [];
  let x = ox;
  const next = () => {
    const at = x;
    x += letterWidth + gap;
    return at;
  };
  let a = next(); // T
  shapes.push(segment(a, top, a + letterWidth, top, w), segment(a + letterWidth / 2, top, a + letterWidth / 2, baseline, w));
  a = next(); // O
  shapes.push(boxOutline(a, top, a + letterWidth, baseline, letterWidth / 2, w));
  a = next(); // R
  const bowl = h * 0.28;
  shapes.push(
    segment(a, top, a, baseline, w),
    boxOutline(a, top, a + letterWidth, top + 2 * bowl, bowl, w),
    segment(a + letterWidth * 0.4, top + 2 * bowl, a + letterWidth, baseline, w),
  );
  a = next(); // V
  shapes.push(segment(a, top, a + letterWidth / 2, baseline, w), segment(a + letterWidth / 2, baseline, a + letterWidth, top, w));
  a = next(); // I
  shapes.push(segment(a + letterWidth / 2, top, a + letterWidth / 2, baseline, w));
  a = next(); // N
  shapes.push(segment(a, top, a, baseline, w), segment(a, top, a + letterWidth, baseline, w), segment(a + letterWidth, top, a + letterWidth, baseline, w));
  return union(...shapes);
}

// ---- raster: 4 x 4 samples per pixel, straight (not premultiplied) alpha ----
/** @param {number} width @param {number} height @param {Layer[]} layers */
function paint(width, height, layers) {
  const rgba = new Uint8Array(width * height * 4);
  const n = 4;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0, g = 0, b = 0, alpha = 0;
      for (const { shape, colour } of layers) {
        let covered = 0;
        for (let sy = 0; sy < n; sy++) {
          for (let sx = 0; sx < n; sx++) {
            if (shape(x + (sx + 0.5) / n, y + (sy + 0.5) / n) <= 0) covered++;
          }
        }
        const a = covered / (n * n);
        if (a === 0) continue;
        // "over" compositing of this layer onto what is below
        const outAlpha = a + alpha * (1 - a);
        r = (colour[0] * a + r * alpha * (1 - a)) / outAlpha;
        g = (colour[1] * a + g * alpha * (1 - a)) / outAlpha;
        b = (colour[2] * a + b * alpha * (1 - a)) / outAlpha;
        alpha = outAlpha;
      }
      const at = (y * width + x) * 4;
      rgba[at] = Math.round(r);
      rgba[at + 1] = Math.round(g);
      rgba[at + 2] = Math.round(b);
      rgba[at + 3] = Math.round(alpha * 255);
    }
  }
  return rgba;
}

// ---- PNG: 8-bit RGBA, not interlaced ----
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
/** @param {Uint8Array} bytes */
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
/** @param {string} type @param {Uint8Array} data */
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
/** @param {number} width @param {number} height @param {Uint8Array} rgba */
function png(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    rows[y * (width * 4 + 1)] = 0; // no filter
    Buffer.from(rgba.buffer, y * width * 4, width * 4).copy(rows, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** @param {string} path @param {Uint8Array} bytes */
function write(path, bytes) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, bytes);
  console.log(`${path}: ${bytes.length} bytes`);
}

const markSize = 235;
write(join(root, 'web/brand/torvin-mark.png'), png(markSize, markSize, paint(markSize, markSize, [{ shape: mark(0, 0, markSize), colour: TEAL }])));

const signature = (/** @type {Colour} */ colour) =>
  paint(724, 235, [
    { shape: mark(0, 0, markSize), colour: TEAL },
    { shape: wordmark(292, 117 + 44, 88, 9.5), colour },
  ]);
write(join(root, 'web/brand/torvin-signature-dark.png'), png(724, 235, signature(WHITE)));
write(join(root, 'web/brand/torvin-signature-light.png'), png(724, 235, signature(NAVY)));

const icon = paint(32, 32, [
  { shape: roundedSquare(0, 0, 32, 7), colour: NAVY },
  { shape: mark(3, 3, 26), colour: TEAL },
]);
write(join(root, 'src/app/icons/32x32.png'), png(32, 32, icon));
write(join(root, 'src/app/icons/32x32.rgba'), Buffer.from(icon));
