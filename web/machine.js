// The intro's machine in the page's hands: a thin layer over the WebAssembly module that the
// page (web/page.js) and the tests (tests/web/) share.
//   const m = await VelmoraMachine.create(Velmora, {wasmBinary});
//   m.start({sound: true, audioInSleep: false, sampleRate: 48000});
//   m.runTo(nanoseconds);    // the main line runs up to that PC time, then yields back
//   m.pictureRetrace(), m.pictureRgba(), m.keyDown('KeyA', {shift: true}), m.done() ...
(function (root) {
  'use strict';

  const kColumns = 80;
  const kRows = 25;

  class VelmoraMachine {
    static async create(factory, options) {
      const module = await factory(Object.assign({print() {}, printErr() {}}, options || {}));
      return new VelmoraMachine(module);
    }

    constructor(module) {
      this.module = module;
    }

    start({sound = true, audioInSleep = false, sampleRate = 48000} = {}) {
      this.sampleRate = sampleRate;
      this.module._velmora_start(sound ? 1 : 0, audioInSleep ? 1 : 0, sampleRate);
    }

    // Lets PC time run up to `nanoseconds`: the main line goes on from its sleep until it
    // waits for a moment beyond that (or the program ends).
    runTo(nanoseconds) {
      this.module._velmora_set_limit(nanoseconds);
      const resume = this.module.velmoraResume;
      if (resume) resume();
    }

    nowNanoseconds() {
      return this.module._velmora_now();
    }

    // PC time of the start of vertical retrace k (k = 0, 1, ...): retrace k ends frame k + 1.
    retraceStart(k) {
      return this.module._velmora_retrace_start(k);
    }

    // A key pressed, by its position (a KeyboardEvent.code), with the shift states and the
    // character the keyboard layout typed for it (a string, or '' for none); the PC's BIOS
    // makes a keystroke of it, or the break. Returns whether the key was the PC's.
    keyDown(code, {shift = false, ctrl = false, alt = false, altGr = false, capsLock = false,
      numLock = false} = {}, typed = '') {
      const at = this.module._velmora_key_code();
      const room = this.module.HEAPU8.subarray(at, at + this.module._velmora_key_code_size() - 1);
      const {written} = new TextEncoder().encodeInto(code, room);
      this.module.HEAPU8[at + written] = 0;
      const character = [...typed].length === 1 ? typed.codePointAt(0) : 0;
      return this.module._velmora_key_down(shift ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0,
          altGr ? 1 : 0, capsLock ? 1 : 0, numLock ? 1 : 0, character) !== 0;
    }

    // Pulls `frames` samples of sound as floats (this advances the timer interrupts with them).
    renderSound(frames) {
      const at = this.module._velmora_render_sound(frames) >> 1;
      const out = new Float32Array(frames);
      const heap = this.module.HEAP16;
      for (let i = 0; i < frames; ++i) out[i] = heap[at + i] / 32768;
      return out;
    }

    // Whether the main line's sleeps render the sound from now on (no output pulls it).
    setAudioInSleep(on) {
      this.module._velmora_set_audio_in_sleep(on ? 1 : 0);
    }

    // Samples rendered so far: the PC time of the next one, in samples.
    audioFramesRendered() {
      return this.module._velmora_audio_frames_rendered();
    }

    // Forgets the sound the sleeps rendered (a show without an output keeps none).
    dropSleepSound() {
      this.module._velmora_clear_sleep_sound();
    }

    // The sound the main line's sleeps rendered since the last call, as 16-bit samples.
    takeSleepSound() {
      const frames = this.module._velmora_sleep_sound_frames();
      const at = this.module._velmora_sleep_sound() >> 1;
      const out = this.module.HEAP16.slice(at, at + frames);
      this.module._velmora_clear_sleep_sound();
      return out;
    }

    pictureRetrace() {
      return this.module._velmora_picture_retrace();
    }

    // RGBA bytes of the newest picture, 320 x 200 (a view into the module's memory).
    pictureRgba() {
      return this.view('rgbaView', this.module._velmora_picture_rgba(), 320 * 200 * 4);
    }

    // The newest picture as the VGA holds it: palette indexes and the 6-bit DAC.
    picturePixels() {
      return this.view('pixelsView', this.module._velmora_picture_pixels(), 320 * 200);
    }
    // Its 256 colours as RGBA bytes, widened as the monitor shows them.
    picturePaletteRgba() {
      return this.view('paletteView', this.module._velmora_picture_palette_rgba(), 256 * 4);
    }

    // A view into the module's memory, made once: the page reads the picture every frame.
    view(name, at, length) {
      const v = this[name];
      if (v && v.byteOffset === at && v.buffer === this.module.HEAPU8.buffer) return v;
      return (this[name] = this.module.HEAPU8.subarray(at, at + length));
    }
    pictureDac() {
      const at = this.module._velmora_picture_dac();
      return this.module.HEAPU8.subarray(at, at + 256 * 3);
    }

    retracesSkipped() {
      return this.module._velmora_retraces_skipped();
    }

    mode() {
      return this.module._velmora_mode();
    }

    done() {
      return this.module._velmora_done() !== 0;
    }

    exitCode() {
      return this.module._velmora_exit_code();
    }

    // The 80x25 text screen: rows of {char, attribute} cells, and the cursor.
    textScreen() {
      const at = this.module._velmora_text_cells() >> 1;
      const cells = this.module.HEAPU16.subarray(at, at + kColumns * kRows);
      const rows = [];
      for (let r = 0; r < kRows; ++r) {
        const row = [];
        for (let c = 0; c < kColumns; ++c) {
          const word = cells[r * kColumns + c];
          row.push({char: word & 0xff, attribute: word >> 8});
        }
        rows.push(row);
      }
      const cursor = this.module._velmora_text_cursor();
      return {rows, cursorRow: Math.floor(cursor / kColumns), cursorColumn: cursor % kColumns};
    }
  }

  root.VelmoraMachine = VelmoraMachine;
  if (typeof module === 'object' && module.exports) module.exports = VelmoraMachine;
})(typeof globalThis !== 'undefined' ? globalThis : this);
