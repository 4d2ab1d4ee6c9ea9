// The page in headless Chromium (Debian's), driven by playwright-core: it asks nothing of any
// other origin, starts on a click with sound, runs at the VGA's 70 frames a second on the audio
// clock, shows the native program's very frames, keeps its sound flowing, and ends on a key with
// the fade and the farewell line.
'use strict';
const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');
const {chromium} = require('playwright-core');

const {root, nativeShow} = require('./native.js');
const {serve} = require(path.join(root, 'scripts', 'serve-web.js'));

const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');
const kRefreshHz = 25175000 / (800 * 449);

async function openPage(initScript = null) {
  const server = await serve(webDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const context = await browser.newContext({viewport: {width: 1024, height: 768}});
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
  await page.goto(`${origin}/`);
  const close = async () => {
    await browser.close();
    server.close();
  };
  return {page, outside, errors, close};
}

function pageState(page) {
  return page.evaluate(() => {
    const p = window.velmoraPage;
    return {
      phase: p.phase, retrace: p.shownRetrace, clock: p.clock, sound: p.sound,
      skipped: p.machine ? p.machine.retracesSkipped() : 0, underruns: p.underruns,
      soundStartedAt: p.soundStartedAt, soundPlayed: p.soundPlayed, exitCode: p.exitCode,
      now: performance.now(),
    };
  });
}

async function waitFor(page, predicate, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const state = await pageState(page);
    if (predicate(state)) return state;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Frames advance with the VGA's refresh on the given clock, and the canvas holds the native
// program's frame of the same number, read back with that number in one task.
async function checkFramesAgainstNative(page, clock) {
  const first = await pageState(page);
  await new Promise((r) => setTimeout(r, 5000));
  const last = await pageState(page);
  const fps = ((last.retrace - first.retrace) * 1000) / (last.now - first.now);
  assert.strictEqual(last.clock, clock);
  assert.ok(Math.abs(fps - kRefreshHz) <= 1, `frames per second: ${fps.toFixed(2)}`);

  const shot = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    let rgba = '';
    for (let i = 0; i < data.length; i += 8192) rgba += String.fromCharCode(...data.subarray(i, i + 8192));
    return {retrace: window.velmoraPage.shownRetrace, rgba};
  });
  shot.rgba = Buffer.from(shot.rgba, 'latin1');
  assert.strictEqual(last.skipped, 0, 'no retrace was skipped, so retrace n shows frame n');
  const native = nativeShow({frames: shot.retrace + 1, dumpRange: [shot.retrace, shot.retrace], sound: false});
  const frame = native.frames.find((f) => f.kind === 'frame' && f.number === shot.retrace);
  assert.ok(frame, `native frame ${shot.retrace}`);
  let differing = 0;
  for (let i = 0; i < 320 * 200; ++i) {
    const c = frame.pixels[i] * 3;
    const same = shot.rgba[i * 4] === frame.palette[c] && shot.rgba[i * 4 + 1] === frame.palette[c + 1] &&
        shot.rgba[i * 4 + 2] === frame.palette[c + 2];
    if (!same) ++differing;
  }
  assert.strictEqual(differing, 0, `pixels differing from native frame ${shot.retrace}`);

  return last;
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

    // A key: the fade over 64 retraces, then the text screen with the farewell line.
    const before = await pageState(page);
    await page.keyboard.press('Space');
    const ended = await waitFor(page, (s) => s.phase === 'ended', 'the end of the show', 5000);
    assert.strictEqual(ended.exitCode, 0);
    assert.ok(ended.retrace >= before.retrace + 64, `fade shown: retraces ${before.retrace} to ${ended.retrace}`);
    const lastPicture = await page.evaluate(() => {
      const data = document.getElementById('picture').getContext('2d').getImageData(0, 0, 320, 200).data;
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) ++lit;
      return lit;
    });
    assert.strictEqual(lastPicture, 0, 'the fade ends black');
    const screen = await page.evaluate(() => ({
      lines: document.getElementById('text').textContent.split('\n'),
      textShown: !document.getElementById('text').hidden,
      againShown: !document.getElementById('again').hidden,
    }));
    assert.ok(screen.textShown && screen.againShown);
    assert.match(screen.lines[0], /^Visit Velmora website: http:\/\/\S+ *$/);
    assert.match(screen.lines[1], /^_ *$/, 'the cursor on the second row');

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
  });
  try {
    await page.keyboard.press('Enter');
    const started = await waitFor(page, (s) => s.phase === 'running' && s.retrace > 0, 'the show to start');
    assert.strictEqual(started.sound, false);
    await checkFramesAgainstNative(page, 'wall');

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
    await page.keyboard.press('Control+Pause');
    const ended = await waitFor(page, (s) => s.phase === 'ended', 'the end of the show', 5000);
    assert.strictEqual(ended.exitCode, 255);
    const lines = await page.evaluate(() => document.getElementById('text').textContent.split('\n'));
    assert.match(lines[0], /^Visit Velmora website: http:\/\/\S+ *$/);
    assert.match(lines[1], /^\^C *$/);
    assert.match(lines[2], /^_ *$/);
    assert.deepStrictEqual(outside, []);
    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});
