// The page in the other two browser engines, Firefox (Gecko) and WebKit, as a visitor starts it:
// a click, the show at the VGA's 70 frames a second with the native program's very pictures, on
// the audio clock where the engine plays sound and silent on the wall clock where it cannot
// (saying so), and a key that ends it with the fade and the farewell line. Chromium is judged
// the same way, and further, in page.test.js.
'use strict';
const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');

const {root} = require('./native.js');
const {openEngine, engines} = require('./engines.js');
const {pageState, waitFor, checkFramesAgainstNative, checkEnding} = require('./judge.js');
const {serve} = require(path.join(root, 'scripts', 'serve-web.js'));

const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');

for (const engine of engines) {
  test(`${engine}: a click starts the show, frames as the native program's, a key ends it`, async (t) => {
    const server = await serve(webDir, 0);
    const b = await openEngine(engine, `http://127.0.0.1:${server.address().port}/`);
    try {
      await b.click('#start');
      // The sound gets a moment to start; after it the show runs on one clock or the other.
      const started = await waitFor(b, (s) => s.phase === 'running' && s.retrace > 0 && (s.sound || s.notice !== ''),
          'the show to start, with sound or saying it is silent');
      const clock = started.sound ? 'audio' : 'wall';
      const last = await checkFramesAgainstNative(b, clock, 3);
      if (last.sound) assert.ok(last.soundPlayed > 48000, `samples played: ${last.soundPlayed}`);
      else assert.match(last.notice, /silent/);
      t.diagnostic(`${engine}: clock ${last.clock}, picture ${last.painter}`);

      const before = await pageState(b);
      await b.press(' ');
      await checkEnding(b, before);
      assert.deepStrictEqual(await b.errors(), [], 'errors on the page');
    } finally {
      await b.close();
      server.close();
    }
  });
}
