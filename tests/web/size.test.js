// The page, its scripts and the module stay small enough for a link: 150 KB as the server sends
// them gzipped at most; every file but the icons has its gzip and brotli copies beside it, equal
// to the file once decompressed.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const zlib = require('node:zlib');

const {root} = require('./native.js');
const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');

test('build-web is whole, precompressed, and at most 150 KB gzipped', () => {
  const names = fs.readdirSync(webDir).filter((n) => !/\.(gz|br)$/.test(n)).sort();
  assert.deepStrictEqual(names, ['icon-192.png', 'icon-32.png', 'icon-512.png', 'index.html', 'machine.js',
    'manifest.webmanifest', 'page.js', 'picture.js', 'service-worker.js', 'sound-worklet.js', 'velmora.js',
    'velmora.wasm']);
  let gzipped = 0;
  for (const name of names) {
    const body = fs.readFileSync(path.join(webDir, name));
    if (name.endsWith('.png')) {
      gzipped += body.length;
      continue;
    }
    const gz = fs.readFileSync(path.join(webDir, `${name}.gz`));
    const br = fs.readFileSync(path.join(webDir, `${name}.br`));
    assert.ok(zlib.gunzipSync(gz).equals(body), `${name}.gz`);
    assert.ok(zlib.brotliDecompressSync(br).equals(body), `${name}.br`);
    gzipped += gz.length;
  }
  assert.ok(gzipped <= 150 * 1024, `${gzipped} bytes gzipped`);
});
