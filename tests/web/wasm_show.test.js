// The WebAssembly build on the virtual clock under Node against the native program: the same
// frames (video memory and DAC at every retrace of the show and its fade) and the same sound,
// sample for sample.
'use strict';
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const {root, widen, frameDigest, nativeShow} = require('./native.js');

const webDir = process.env.VELMORA_WEB_DIR || path.join(root, 'build-web');
const VelmoraMachine = require(path.join(root, 'web', 'machine.js'));

async function loadMachine() {
  const factory = require(path.join(webDir, 'velmora.js'));
  const wasmBinary = fs.readFileSync(path.join(webDir, 'velmora.wasm'));
  return VelmoraMachine.create(factory, {wasmBinary});
}

// The show stepped one retrace at a time, a key during frame `keyFrame`, as the native
// headless host schedules it (after retrace keyFrame - 1 has started).
async function wasmShow({keyFrame, sound}) {
  const m = await loadMachine();
  m.start({sound, audioInSleep: true});
  const frames = [];
  let lastRetrace = 0;
  for (let k = 0; !m.done(); ++k) {
    if (k > keyFrame + 200) throw new Error('the show did not end after its key');
    if (k === keyFrame - 1) m.keyDown('Enter');
    m.runTo(m.retraceStart(k));
    const retrace = m.pictureRetrace();
    if (retrace !== lastRetrace) {
      lastRetrace = retrace;
      const palette8 = Buffer.from(m.pictureDac().map(widen));
      frames.push(frameDigest(Buffer.from(m.picturePixels()), palette8));
    }
  }
  return {frames, sound: m.takeSleepSound(), exitCode: m.exitCode(), text: m.textScreen()};
}

function soundDigest(samples) {
  return crypto.createHash('sha256').update(Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength)).digest('hex');
}

const cases = [
  {name: 'a whole show with its fade, with the song', keyFrame: 700, sound: true},
  {name: 'a key in the first frame, no sound card', keyFrame: 1, sound: false},
];

for (const c of cases) {
  test(`wasm equals native: ${c.name}`, async () => {
    const native = nativeShow({frames: c.keyFrame, sound: c.sound});
    const web = await wasmShow({keyFrame: c.keyFrame, sound: c.sound});
    const nativeFrames = native.frames.map((f) => frameDigest(f.pixels, f.palette));
    assert.strictEqual(web.frames.length, nativeFrames.length, 'frames shown');
    assert.strictEqual(nativeFrames.length, c.keyFrame + 64, 'the frame loop and the 64-step fade');
    for (let i = 0; i < nativeFrames.length; ++i) {
      assert.strictEqual(web.frames[i], nativeFrames[i], `frame ${native.frames[i].name}`);
    }
    if (c.sound) {
      assert.strictEqual(web.sound.length, native.sound.length, 'samples');
      assert.ok(native.sound.some((s) => s !== 0), 'the native show has sound');
      assert.strictEqual(soundDigest(web.sound), soundDigest(native.sound), 'sound');
    }
    assert.strictEqual(web.exitCode, 0);
    const firstRow = web.text.rows[0].map((cell) => String.fromCharCode(cell.char)).join('');
    assert.match(firstRow, /^Visit Velmora website: http:\/\/\S+\s*$/);
    assert.deepStrictEqual([web.text.cursorRow, web.text.cursorColumn], [1, 0]);
  });
}

// As the page runs a show whose output stops and plays again: the output pulls the sound (the
// timer interrupts go with it), then the sleeps render it, then the output pulls again. The
// frames stay the native program's, and each stretch of sound continues the native song from
// the sample where the last one stopped (a pulled stretch comes EndFade's hold later).
test('wasm equals native when the sound goes from the output to the sleeps and back', async () => {
  const keyFrame = 300;
  const native = nativeShow({frames: keyFrame, sound: true});
  const m = await loadMachine();
  m.start({sound: true, audioInSleep: false});
  const kLead = 19200;  // what the page's worklet keeps queued
  const kHold = 240;    // EndFade's 5 ms at 48 kHz
  const stretches = [];
  let stretch = null;
  const frames = [];
  let lastRetrace = 0;
  for (let k = 0; !m.done(); ++k) {
    const pulled = k < 100 || k >= 200;
    if (!stretch || stretch.pulled !== pulled) {
      m.takeSleepSound();
      m.setAudioInSleep(!pulled);
      stretch = {pulled, from: m.audioFramesRendered(), samples: []};
      stretches.push(stretch);
    }
    if (k === keyFrame - 1) m.keyDown('Enter');
    if (pulled) {
      const due = Math.floor((m.retraceStart(k) * 48000) / 1e9) + kLead;
      while (m.audioFramesRendered() < due) stretch.samples.push(...m.renderSound(2048).map((v) => Math.round(v * 32768)));
    }
    m.runTo(m.retraceStart(k));
    if (!pulled) stretch.samples.push(...m.takeSleepSound());
    const retrace = m.pictureRetrace();
    if (retrace !== lastRetrace) {
      lastRetrace = retrace;
      frames.push(frameDigest(Buffer.from(m.picturePixels()), Buffer.from(m.pictureDac().map(widen))));
    }
  }
  const nativeFrames = native.frames.map((f) => frameDigest(f.pixels, f.palette));
  assert.deepStrictEqual(frames, nativeFrames, 'frames');

  assert.deepStrictEqual(stretches.map((s) => s.pulled), [true, false, true]);
  const expect = (s, first, at, length, what) => {
    const want = Array.from(native.sound.subarray(at, at + length));
    assert.deepStrictEqual(s.samples.slice(first, first + length), want, what);
  };
  const [a, b, c] = stretches;
  assert.ok(a.samples.slice(0, kHold).every((v) => v === 0), 'a pulled sound starts with the hold');
  expect(a, kHold, 0, a.samples.length - kHold, 'the first pulled stretch');
  expect(b, 0, b.from, b.samples.length, 'the stretch the sleeps rendered');
  expect(c, kHold, c.from, 48000, 'the second pulled stretch');
  assert.ok(native.sound.subarray(c.from, c.from + 48000).some((v) => v !== 0), 'the song plays there');
});

// The page hands the module key positions; the PC's BIOS model inside it decides. Keys the PC
// keyboard lacks, and keys that put nothing in the buffer, stay the page's; Ctrl+Pause breaks.
test('keys by position: the BIOS in the module takes the PC keyboard\'s keys', async () => {
  const m = await loadMachine();
  m.start({sound: false, audioInSleep: true});
  m.runTo(m.retraceStart(2));
  assert.strictEqual(m.keyDown('MetaLeft'), false, 'no such key on a PC');
  assert.strictEqual(m.keyDown('NoSuchKeyWhatsoeverOnAnyKeyboardAtAll'), false);
  assert.strictEqual(m.keyDown('ShiftLeft', {shift: true}), false, 'Shift alone types nothing');
  assert.strictEqual(m.keyDown('Digit1', {ctrl: true}), false, 'Ctrl+1 types nothing');
  assert.strictEqual(m.done(), false);
  assert.strictEqual(m.keyDown('Pause', {ctrl: true}), true, 'Ctrl+Break');
  for (let k = 3; !m.done(); ++k) {
    if (k > 200) throw new Error('the show did not end after its break');
    m.runTo(m.retraceStart(k));
  }
  assert.strictEqual(m.exitCode(), 255);
});
