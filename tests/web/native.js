// The native program as the judge of the web build: its headless frames and sound.
//   const show = nativeShow({frames: 700, dumpRange: [1, 700]});  // {frames: [...], sound}
//   frameDigest(pixels, palette8)
'use strict';
const {execFileSync} = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const root = path.resolve(__dirname, '..', '..');
const nativeBinary = process.env.VELMORA_BINARY || path.join(root, 'build', 'velmora');

// An indexed 8-bit PNG as the headless host writes it: pixel indexes and its 8-bit palette.
function decodeIndexedPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error('not 8-bit indexed');
    } else if (type === 'PLTE') {
      palette = Buffer.from(body);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? pixels[y * width + x - 1] : 0;
      const b = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * width + x] = (line[x] + predictor) & 0xff;
    }
  }
  return {width, height, pixels, palette};
}

// A 6-bit DAC component as the monitor shows it in 8 bits.
function widen(v) {
  return Math.floor((v * 255 + 31) / 63);
}

function frameDigest(pixels, palette8) {
  return crypto.createHash('sha256').update(pixels).update(palette8).digest('hex');
}

function soundFromWav(bytes) {
  let at = 12;
  while (at < bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const length = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const body = bytes.subarray(at + 8, at + 8 + length);
      return new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.length));
    }
    at += 8 + length + (length & 1);
  }
  throw new Error('no data chunk');
}

// Runs the native program headless: a key during frame `frames`; returns the shown frames (in
// order: the frame loop, then the fade) and the sound.
function nativeShow({frames, dumpRange = null, sound = true}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-native-'));
  try {
    const args = ['--headless', '--frames', String(frames), '--dump-frames', dir];
    if (dumpRange) args.push('--dump-range', `${dumpRange[0]}-${dumpRange[1]}`);
    if (sound) args.push('--audio', path.join(dir, 'show.wav'));
    else args.push('--no-sound');
    execFileSync(nativeBinary, args, {stdio: ['ignore', 'pipe', 'inherit']});
    const names = fs.readdirSync(dir).filter((n) => n.endsWith('.png')).sort();
    const shown = names.map((name) => {
      const png = decodeIndexedPng(fs.readFileSync(path.join(dir, name)));
      const number = Number(name.match(/(\d+)/)[1]);
      return {name, kind: name.startsWith('fade') ? 'fade' : 'frame', number, ...png};
    });
    const ordered = [...shown.filter((f) => f.kind === 'frame'), ...shown.filter((f) => f.kind === 'fade')];
    const audio = sound ? soundFromWav(fs.readFileSync(path.join(dir, 'show.wav'))) : null;
    return {frames: ordered, sound: audio};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

module.exports = {root, nativeBinary, decodeIndexedPng, widen, frameDigest, nativeShow};
