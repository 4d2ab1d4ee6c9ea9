// The page as visitors meet it beyond a desktop browser, in Chromium: on a phone and a tablet
// (touch emulation), after going offline, and through the project's server (precompressed files
// with the right headers).
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const test = require('node:test');
const zlib = require('node:zlib');
const {chromium} = require('playwright-core');

const {root} = require('./native.js');
const {pageState, waitFor, checkFramesAgainstNative, checkEnding} = require('./judge.js');
const {serve} = require(path.join(root, 'scripts', 'serve-web.js'));

const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');

async function launch() {
  return chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
}

function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));
  return errors;
}

const kTouchScreens = [
  {name: 'a phone', width: 390, height: 844},
  {name: 'a tablet', width: 768, height: 1024},
];

for (const screen of kTouchScreens) {
  test(`on ${screen.name} (${screen.width}x${screen.height}, touch): a tap starts, the mute button silences, a tap ends`, async () => {
    const server = await serve(webDir, 0);
    const browser = await launch();
    try {
      const context = await browser.newContext({
        viewport: {width: screen.width, height: screen.height}, hasTouch: true, isMobile: true,
      });
      const page = await context.newPage();
      const errors = watchErrors(page);
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      const start = await page.evaluate(() => ({
        touchFirst: window.velmoraPage.touchFirst, text: document.getElementById('start').innerText,
      }));
      assert.strictEqual(start.touchFirst, true);
      assert.match(start.text, /Tap to start/);
      assert.doesNotMatch(start.text, /key|F11/);

      await page.tap('#start');
      const running = await waitFor(page, (s) => s.phase === 'running' && s.sound && s.retrace > 0, 'the show with sound');
      assert.strictEqual(running.clock, 'audio');
      // The picture: the largest 4:3 box the screen allows.
      const box = await page.evaluate(() => {
        const r = document.getElementById('picture').getBoundingClientRect();
        return {width: r.width, height: r.height};
      });
      assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4 && box.width === screen.width, `picture ${box.width} x ${box.height}`);

      // Muted, the show and its clock go on.
      await page.tap('#mute');
      const muted = await pageState(page);
      assert.strictEqual(muted.muted, true);
      assert.strictEqual(muted.phase, 'running');
      await checkFramesAgainstNative(page, 'audio', 2);

      const before = await pageState(page);
      await page.tap('#picture');
      await checkEnding(page, before);
      assert.deepStrictEqual(errors, []);
    } finally {
      await browser.close();
      server.close();
    }
  });
}

test('embedded with the README\'s iframe it plays and offers fullscreen; a frame without the permission gets no button', async () => {
  const server = await serve(webDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const snippet = fs.readFileSync(path.join(root, 'README.md'), 'utf8').match(/```html\n(<iframe[\s\S]*?<\/iframe>)\n```/)[1]
      .replace(/src="[^"]*"/, `src="${origin}/"`);
  const bare = snippet.replace(/\s(allowfullscreen|allow="[^"]*")/g, '');
  assert.notStrictEqual(bare, snippet);
  const browser = await launch();
  try {
    // A context each: the page's service worker would answer the second embedding page.
    for (const [embedding, fullscreen] of [[snippet, true], [bare, false]]) {
      const context = await browser.newContext({viewport: {width: 1024, height: 768}});
      const page = await context.newPage();
      const errors = watchErrors(page);
      // The embedding page on another origin, a server of its own (a frame of the same origin
      // may go fullscreen without being allowed to).
      const host = http.createServer((request, response) => {
        response.writeHead(200, {'Content-Type': 'text/html'}).end(`<!doctype html><body>${embedding}</body>`);
      });
      await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
      await page.goto(`http://127.0.0.1:${host.address().port}/`);
      host.close();
      const frame = await (await page.waitForSelector('iframe')).contentFrame();
      await frame.waitForFunction(() => window.velmoraPage);
      const offered = await frame.evaluate(() => !document.getElementById('fullscreen').hidden);
      assert.strictEqual(offered, fullscreen, `the fullscreen button offered: ${embedding}`);
      if (fullscreen) {
        const box = await frame.evaluate(() => document.getElementById('picture').getBoundingClientRect().width);
        assert.ok(box > 300, `the picture fills the frame: ${box} px wide`);
        await frame.click('#start');
        await waitFor(frame, (st) => st.phase === 'running' && st.retrace > 0, 'the show in the frame');
        await checkFramesAgainstNative(frame, null, 2);
      }
      assert.deepStrictEqual(errors, []);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});

test('offline: once seen, the page reloads and plays with the network gone', async () => {
  const server = await serve(webDir, 0);
  const browser = await launch();
  try {
    const context = await browser.newContext({viewport: {width: 1024, height: 768}});
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const manifest = await page.evaluate(async () => {
      const late = new Promise((_, reject) => setTimeout(() => reject(new Error('no service worker')), 10000));
      await Promise.race([navigator.serviceWorker.ready, late]);
      const link = document.querySelector('link[rel=manifest]');
      return (await fetch(link.href)).json();
    });
    assert.strictEqual(manifest.name, 'Velmora');
    assert.ok(manifest.icons.some((i) => i.sizes === '512x512'), 'an icon for installing');
    // Offline through the browser (CDP), and the server gone as well.
    await context.setOffline(true);
    server.closeAllConnections();
    server.close();
    await page.reload();
    const controlled = await page.evaluate(() => !!navigator.serviceWorker.controller);
    assert.ok(controlled, 'the service worker answers the page');
    await page.click('#start');
    await waitFor(page, (s) => s.phase === 'running' && s.retrace > 0, 'the show offline');
    await checkFramesAgainstNative(page, null, 2);
    assert.deepStrictEqual(errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});

test('the server sends brotli or gzip copies as the browser accepts them, with the file\'s type', async () => {
  const server = await serve(webDir, 0);
  const get = (name, acceptEncoding) => new Promise((resolve, reject) => {
    const headers = acceptEncoding === null ? {} : {'Accept-Encoding': acceptEncoding};
    http.get({host: '127.0.0.1', port: server.address().port, path: `/${name}`, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({headers: response.headers, status: response.statusCode, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
  const decode = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (b) => b};
  const cases = [
    {name: 'velmora.wasm', accept: 'gzip, deflate, br', encoding: 'br', type: 'application/wasm'},
    {name: 'velmora.wasm', accept: 'gzip', encoding: 'gzip', type: 'application/wasm'},
    {name: 'page.js', accept: 'br;q=0, gzip', encoding: 'gzip', type: 'text/javascript; charset=utf-8'},
    {name: 'manifest.webmanifest', accept: 'br', encoding: 'br', type: 'application/manifest+json'},
    {name: 'index.html', accept: null, encoding: 'none', type: 'text/html; charset=utf-8'},
    {name: 'icon-32.png', accept: 'gzip, br', encoding: 'none', type: 'image/png'},
  ];
  try {
    for (const c of cases) {
      const r = await get(c.name, c.accept);
      const what = `${c.name} with Accept-Encoding ${c.accept}`;
      assert.strictEqual(r.status, 200, what);
      assert.strictEqual(r.headers['content-encoding'] || 'none', c.encoding, what);
      assert.strictEqual(r.headers['content-type'], c.type, what);
      assert.strictEqual(Number(r.headers['content-length']), r.body.length, what);
      assert.match(r.headers.vary, /Accept-Encoding/, what);
      assert.ok(decode[c.encoding](r.body).equals(fs.readFileSync(path.join(webDir, c.name))), what);
    }
    assert.strictEqual((await get('favicon.ico', 'gzip')).status, 404, 'nothing else is served');
  } finally {
    server.close();
  }
});
