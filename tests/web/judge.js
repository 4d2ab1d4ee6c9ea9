// What every browser is judged by, through any driver with evaluate(fn) (see engines.js): the
// page's state, the VGA's frame rate, canvas grabs against the native program's frames, and the
// ending with the fade and the farewell line.
'use strict';
const assert = require('node:assert');

const {nativeShow} = require('./native.js');

const kRefreshHz = 25175000 / (800 * 449);

function pageState(b) {
  return b.evaluate(() => {
    const p = window.velmoraPage;
    return {
      phase: p.phase, retrace: p.shownRetrace, clock: p.clock, sound: p.sound,
      skipped: p.machine ? p.machine.retracesSkipped() : 0, underruns: p.underruns,
      soundStartedAt: p.soundStartedAt, soundPlayed: p.soundPlayed, exitCode: p.exitCode,
      painter: p.painter, muted: p.muted, audioGapMs: p.audioGapMs, now: performance.now(),
      shownAt: p.shownAt,
      notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent,
    };
  });
}

async function waitFor(b, predicate, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const state = await pageState(b);
    if (predicate(state)) return state;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The canvas as the page shows it, with the number of the retrace it shows, read in one task.
async function grab(b) {
  const shot = await b.evaluate(() => {
    const data = window.velmoraPage.grab();
    let rgba = '';
    for (let i = 0; i < data.length; i += 8192) rgba += String.fromCharCode(...data.subarray(i, i + 8192));
    return {retrace: window.velmoraPage.shownRetrace, rgba};
  });
  return {retrace: shot.retrace, rgba: Buffer.from(shot.rgba, 'latin1')};
}

// Pixels of an RGBA grab whose colour differs from the native frame's, compared at the DAC's
// 6 bits (the page widens them as the monitor does; some engines round a shade differently).
function differingPixels(rgba, frame) {
  let differing = 0;
  for (let i = 0; i < 320 * 200; ++i) {
    const c = frame.pixels[i] * 3;
    for (let k = 0; k < 3; ++k) {
      if (rgba[i * 4 + k] >> 2 !== frame.palette[c + k] >> 2) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

// Frames advance with the VGA's refresh over `seconds`, on the clock named, and the canvas holds
// the native program's frame of the same number. The pace is taken from the times of the
// refreshes that showed the pictures, so a page thread that stood still for a moment on a busy
// machine (and then caught up) does not count as a change of pace.
async function checkFramesAgainstNative(b, clock, seconds = 5) {
  const first = await pageState(b);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const last = await pageState(b);
  const fps = ((last.retrace - first.retrace) * 1000) / (last.shownAt - first.shownAt);
  if (clock) assert.strictEqual(last.clock, clock);
  assert.ok(Math.abs(fps - kRefreshHz) <= 1, `frames per second: ${fps.toFixed(2)}`);

  const shot = await grab(b);
  assert.strictEqual(last.skipped, 0, 'no retrace was skipped, so retrace n shows frame n');
  const native = nativeShow({frames: shot.retrace + 1, dumpRange: [shot.retrace, shot.retrace], sound: false});
  const frame = native.frames.find((f) => f.kind === 'frame' && f.number === shot.retrace);
  assert.ok(frame, `native frame ${shot.retrace}`);
  assert.strictEqual(differingPixels(shot.rgba, frame), 0, `pixels differing from native frame ${shot.retrace}`);
  return last;
}

// A key (or tap) was given at `before`: the fade over 64 retraces ends black, then the text
// screen shows the farewell line, with the cursor (or DOS's ^C) below it.
async function checkEnding(b, before, {exitCode = 0, breakLine = false} = {}) {
  const ended = await waitFor(b, (s) => s.phase === 'ended', 'the end of the show', 5000);
  assert.strictEqual(ended.exitCode, exitCode);
  assert.ok(ended.retrace >= before.retrace + 64, `fade shown: retraces ${before.retrace} to ${ended.retrace}`);
  const screen = await b.evaluate(() => {
    const data = window.velmoraPage.grab();
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) ++lit;
    return {
      lit, lines: document.getElementById('text').textContent.split('\n'),
      textShown: !document.getElementById('text').hidden,
      againShown: !document.getElementById('again').hidden,
    };
  });
  assert.strictEqual(screen.lit, 0, 'the fade ends black');
  assert.ok(screen.textShown && screen.againShown);
  assert.match(screen.lines[0], /^Visit Velmora website: http:\/\/\S+ *$/);
  if (breakLine) {
    assert.match(screen.lines[1], /^\^C *$/);
    assert.match(screen.lines[2], /^_ *$/);
  } else {
    assert.match(screen.lines[1], /^_ *$/, 'the cursor on the second row');
  }
  return ended;
}

module.exports = {kRefreshHz, pageState, waitFor, grab, differingPixels, checkFramesAgainstNative, checkEnding};
