// Draws the Morvane mark (a white "M" on a blue rounded square) and writes the page's logo and
// the launcher's icon files. Run: node ui/scripts/draw-icons.mjs  (no packages needed).
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, "..", "..");

const FROM = [0x2f, 0x6f, 0xdb];
const TO = [0x4a, 0x93, 0xe6];
const STROKE = [[0.29, 0.7], [0.29, 0.32], [0.5, 0.57], [0.71, 0.32], [0.71, 0.7]];
const HALF_WIDTH = 0.055;
const CORNER = 0.22;

function segmentDistance(px, py, [ax, ay], [bx, by]) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - ax - t * dx, py - ay - t * dy);
}

function roundedSquareDistance(x, y) {
  const qx = Math.abs(x - 0.5) - (0.5 - CORNER);
  const qy = Math.abs(y - 0.5) - (0.5 - CORNER);
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - CORNER;
}

// One sample: [r, g, b, a] at unit coordinates.
function sample(x, y) {
  if (roundedSquareDistance(x, y) > 0) return [0, 0, 0, 0];
  let d = Infinity;
  for (let i = 0; i + 1 < STROKE.length; i++) d = Math.min(d, segmentDistance(x, y, STROKE[i], STROKE[i + 1]));
  if (d <= HALF_WIDTH) return [255, 255, 255, 255];
  const t = (x + y) / 2;
  return [0, 1, 2].map((c) => FROM[c] + (TO[c] - FROM[c]) * t).concat(255);
}

function render(size) {
  const n = 4; // 4 x 4 samples per pixel
  const px = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const [sr, sg, sb, sa] = sample((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size);
          r += sr * sa; g += sg * sa; b += sb * sa; a += sa;
        }
      }
      const o = (y * size + x) * 4;
      if (a > 0) {
        px[o] = Math.round(r / a); px[o + 1] = Math.round(g / a); px[o + 2] = Math.round(b / a);
      }
      px[o + 3] = Math.round(a / (n * n));
    }
  }
  return png(size, px);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, i) => {
  let c = i;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Windows icon: PNG-compressed images of every size.
function ico(images) {
  const header = Buffer.alloc(6);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  const entries = [];
  let offset = 6 + 16 * images.length;
  for (const { size, data } of images) {
    const e = Buffer.alloc(16);
    e[0] = size >= 256 ? 0 : size;
    e[1] = size >= 256 ? 0 : size;
    e.writeUInt16LE(1, 4); // planes
    e.writeUInt16LE(32, 6); // bits per pixel
    e.writeUInt32LE(data.length, 8);
    e.writeUInt32LE(offset, 12);
    offset += data.length;
    entries.push(e);
  }
  return Buffer.concat([header, ...entries, ...images.map((i) => i.data)]);
}

// macOS icon: PNG entries under their size types.
function icns(images) {
  const parts = images.map(({ type, data }) => {
    const h = Buffer.alloc(8);
    h.write(type, 0, "ascii");
    h.writeUInt32BE(data.length + 8, 4);
    return Buffer.concat([h, data]);
  });
  const h = Buffer.alloc(8);
  h.write("icns", 0, "ascii");
  h.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([h, ...parts]);
}

const cache = new Map();
const at = (size) => {
  if (!cache.has(size)) cache.set(size, render(size));
  return cache.get(size);
};

function write(path, data) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
  console.log(`wrote ${path.slice(repo.length + 1)} (${data.length} bytes)`);
}

write(join(repo, "ui/src/assets/logo.png"), at(548));
write(join(repo, "icons/32x32.png"), at(32));
write(join(repo, "icons/128x128.png"), at(128));
write(join(repo, "icons/128x128@2x.png"), at(256));
write(join(repo, "icons/icon.ico"), ico([16, 24, 32, 48, 64, 256].map((size) => ({ size, data: at(size) }))));
write(
  join(repo, "icons/icon.icns"),
  icns([
    { type: "icp4", data: at(16) },
    { type: "icp5", data: at(32) },
    { type: "icp6", data: at(64) },
    { type: "ic07", data: at(128) },
    { type: "ic08", data: at(256) },
    { type: "ic09", data: at(512) },
  ]),
);
