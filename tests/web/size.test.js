// The page, its scripts and the module stay small enough for a link: 150 KB gzipped at most.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const zlib = require('node:zlib');

const {root} = require('./native.js');
const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');

test('build-web is whole and at most 150 KB gzipped', () => {
  const names = fs.readdirSync(webDir).sort();
  assert.deepStrictEqual(names,
      ['index.html', 'machine.js', 'page.js', 'sound-worklet.js', 'velmora.js', 'velmora.wasm']);
  let gzipped = 0;
  for (const name of names) {
    gzipped += zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), {level: 9}).length;
  }
  assert.ok(gzipped <= 150 * 1024, `${gzipped} bytes gzipped`);
});
