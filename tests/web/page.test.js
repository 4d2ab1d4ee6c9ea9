// The page in headless Chromium (Debian's), driven by playwright-core: it asks nothing of any
// other origin, starts on a click with sound, runs at the VGA's 70 frames a second on the audio
// clock, shows the native program's very frames, keeps its sound flowing, and ends on a key with
// the fade and the farewell line.
'use strict';
const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');
const {chromium} = require('playwright-core');

const {root} = require('./native.js');
const {pageState, waitFor, checkFramesAgainstNative, checkEnding} = require('./judge.js');
const {serve} = require(path.join(root, 'scripts', 'serve-web.js'));

const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');

async function openPage(initScript = null, {query = '', contextOptions = {}} = {}) {
  const server = await serve(webDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const context = await browser.newContext({viewport: {width: 1024, height: 768}, ...contextOptions});
  const outside = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === '127.0.0.1') return route.continue();
    outside.push(url.href);
    return route.abort();
  });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // Every request answered, the browser's own (a favicon) included.
  page.on('response', (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));
  page.on('requestfailed', (r) => errors.push(`failed ${r.url()}`));
  await page.goto(`${origin}/${query}`);
  const close = async () => {
    await browser.close();
    server.close();
  };
  return {page, context, origin, outside, errors, close};
}

test('the page plays the show as the native program does, and ends on a key', async () => {
  const {page, outside, errors, close} = await openPage();
  try {
    await page.click('#start');
    const started = await waitFor(page, (s) => s.phase === 'running' && s.soundStartedAt !== null && s.retrace > 0,
        'the show to start with sound');
    assert.strictEqual(started.sound, true, 'the page has an audio output');

    const last = await checkFramesAgainstNative(page, 'audio');

    // Sound flowed the whole time, with no gap after its first half second.
    const late = last.underruns.filter((u) => u.at > started.soundStartedAt + 500);
    assert.deepStrictEqual(late, [], 'underruns after the first 0.5 s');
    const playedSeconds = last.soundPlayed / 48000;
    const wallSeconds = (last.now - started.soundStartedAt) / 1000;
    assert.ok(playedSeconds > wallSeconds - 0.5, `played ${playedSeconds} s of sound in ${wallSeconds} s`);

    // The mute button silences the output and the clock still follows it.
    await page.click('#mute');
    const muted = await pageState(page);
    await new Promise((r) => setTimeout(r, 1000));
    const afterMute = await pageState(page);
    assert.strictEqual(afterMute.muted, true);
    assert.strictEqual(afterMute.clock, 'audio');
    assert.ok(afterMute.retrace - muted.retrace >= 60, `retraces while muted: ${muted.retrace} to ${afterMute.retrace}`);
    assert.ok(afterMute.soundPlayed > muted.soundPlayed + 40000, 'the output still plays');

    // A key: the fade over 64 retraces, then the text screen with the farewell line.
    const before = await pageState(page);
    await page.keyboard.press('Space');
    await checkEnding(page, before);

    // And it plays again.
    await page.click('#again');
    await waitFor(page, (s) => s.phase === 'running' && s.retrace > 10, 'the second show');

    assert.deepStrictEqual(outside, [], 'requests outside 127.0.0.1');
    assert.deepStrictEqual(errors, [], 'errors on the page');
  } finally {
    await close();
  }
});

test('without an audio output the show keeps time by the wall clock, silent, and breaks on Ctrl+Break', async () => {
  const {page, outside, errors, close} = await openPage(() => {
    delete window.AudioContext;
  }, {query: '?picture=webgl'});
  try {
    await page.keyboard.press('Enter');
    const started = await waitFor(page, (s) => s.phase === 'running' && s.retrace > 0, 'the show to start');
    assert.strictEqual(started.sound, false);
    assert.strictEqual(started.painter, 'webgl', 'the picture through WebGL, palette in the shader');
    assert.match(started.notice, /silent/);
    await checkFramesAgainstNative(page, 'wall');

    // A lost WebGL context (a graphics reset) comes back with the show's pictures.
    await page.evaluate(() => {
      const lose = document.getElementById('picture').getContext('webgl').getExtension('WEBGL_lose_context');
      lose.loseContext();
      setTimeout(() => lose.restoreContext(), 300);
    });
    await page.waitForFunction(() => !document.getElementById('picture').getContext('webgl').isContextLost());
    await checkFramesAgainstNative(page, 'wall', 1);

    // F11 is the page's: the monitor goes fullscreen at 4:3 and the show goes on.
    await page.keyboard.press('F11');
    const view = await page.waitForFunction(() => {
      if (!document.fullscreenElement) return null;
      const r = document.getElementById('picture').getBoundingClientRect();
      return {id: document.fullscreenElement.id, width: r.width, height: r.height,
        screenWidth: innerWidth, screenHeight: innerHeight};
    }).then((h) => h.jsonValue());
    assert.strictEqual(view.id, 'screen');
    assert.ok(Math.abs(view.width * 3 - view.height * 4) <= 4, `picture ${view.width} x ${view.height}`);
    assert.ok(view.width === view.screenWidth || view.height === view.screenHeight, 'as large as the screen allows');
    assert.strictEqual((await pageState(page)).phase, 'running');

    // Ctrl+Break: the same ending, then DOS's echo of the break and exit code 255.
    const before = await pageState(page);
    await page.keyboard.press('Control+Pause');
    await checkEnding(page, before, {exitCode: 255, breakLine: true});
    assert.deepStrictEqual(outside, []);
    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});

test('an output that does not play leaves the show silent on the wall clock; it joins later without a jump', async () => {
  // The page's audio context stays suspended (as Firefox's does without a device) until the
  // test lets it run.
  const {page, outside, errors, close} = await openPage(() => {
    const Real = window.AudioContext;
    const resume = Real.prototype.resume;
    window.velmoraTest = {contexts: [], allow: false, resume};
    Real.prototype.resume = function () {
      return window.velmoraTest.allow ? resume.call(this) : new Promise(() => {});
    };
    window.AudioContext = class extends Real {
      constructor(options) {
        super(options);
        this.suspend();
        window.velmoraTest.contexts.push(this);
      }
    };
  });
  try {
    await page.click('#start');
    const silent = await waitFor(page, (s) => s.phase === 'running' && s.retrace > 0 && s.notice !== '',
        'the show to go on silent');
    assert.strictEqual(silent.clock, 'wall');
    assert.strictEqual(silent.sound, false);
    const startedAt = await page.evaluate(() => {
      const h = window.velmoraPage.history;
      for (let i = 0; i < window.velmoraPage.refreshes; ++i) if (h[i * 2 + 1] > 0) return h[i * 2];
      return null;
    });
    const showStartedAt = await page.evaluate(() => window.velmoraPage.showStartedAt);
    assert.ok(startedAt !== null && startedAt - showStartedAt < 1500,
        `the picture moved ${(startedAt - showStartedAt).toFixed(0)} ms after the machine started`);
    await checkFramesAgainstNative(page, 'wall', 2);

    // The sound button, while the show is silent, asks for the sound (it does not mute).
    const joinAt = await page.evaluate(() => {
      window.velmoraTest.allow = true;
      return performance.now();
    });
    await page.click('#mute');
    const joined = await waitFor(page, (s) => s.clock === 'audio' && s.sound, 'the sound to join', 5000);
    assert.strictEqual(joined.notice, '', 'the notice goes once the sound plays');
    assert.strictEqual(joined.muted, false);
    const last = await checkFramesAgainstNative(page, 'audio', 2);
    assert.ok(last.soundPlayed > 48000, `samples played after the join: ${last.soundPlayed}`);

    // No jump: around the join the picture keeps to one line against the wall clock (a
    // refresh read late is off it by a frame or two), and the sound heard is near the picture.
    const seen = await page.evaluate((t) => {
      const p = window.velmoraPage;
      const refreshes = [];
      for (let n = Math.max(0, p.refreshes - 1024); n < p.refreshes; ++n) {
        const slot = (n % 1024) * 2;
        refreshes.push([p.history[slot], p.history[slot + 1]]);
      }
      return refreshes.filter((e) => e[0] > t - 500);
    }, joinAt);
    const offsets = seen.map(([t, retrace]) => retrace - (t * 70.086) / 1000);
    const spread = Math.max(...offsets) - Math.min(...offsets);
    assert.ok(spread <= 6, `the picture strays ${spread.toFixed(1)} frames from a steady pace around the join`);
    assert.ok(Math.abs(last.audioGapMs) < 250, `sound heard ${last.audioGapMs.toFixed(1)} ms from the picture`);
    assert.deepStrictEqual(outside, []);
    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});
