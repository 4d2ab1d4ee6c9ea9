// The page: starts the show on a click or key (browsers give sound only after a gesture),
// drives the machine each display refresh, plays its sound through an AudioWorklet, turns keys
// into BIOS keystrokes, and shows the text screen the program leaves behind.
'use strict';
(function () {
  const kSampleRate = 48000;

  const screen = document.getElementById('screen');
  const monitor = document.getElementById('monitor');
  const canvas = document.getElementById('picture');
  const text = document.getElementById('text');
  const startOverlay = document.getElementById('start');
  const again = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const painter = canvas.getContext('2d', {alpha: false});
  const image = painter.createImageData(320, 200);

  // What the page is doing, for the person and for tests.
  const page = {
    phase: 'waiting',  // waiting, starting, running, ended
    shownRetrace: 0,   // the retrace whose picture the canvas holds
    refreshes: 0,
    sound: false,
    clock: 'wall',
    underrunFrames: 0,
    underruns: [],      // [{at: performance.now() ms, frames}]
    soundPlayed: 0,     // samples the output has played
    soundStartedAt: null,
    exitCode: null,
    machine: null,
  };
  window.velmoraPage = page;

  // The module's bytes, fetched once: every show instantiates them afresh.
  const wasmBytes = fetch('velmora.wasm').then((r) => {
    if (!r.ok) throw new Error(`velmora.wasm: ${r.status}`);
    return r.arrayBuffer();
  });
  wasmBytes.catch(() => {});  // reported when a show tries to start

  // --- time ------------------------------------------------------------------------------

  // PC time follows the sample now heard while the sound plays, the wall clock otherwise. It
  // keeps within half a per cent of the wall clock's pace, so an output that stalls or drifts
  // (a starved audio thread) neither freezes nor rushes the picture: the two meet again slowly.
  // The show waits up to a second for its sound to start, so picture and song start together.
  const kSlew = 0.005;
  const kSoundStartWaitMs = 1000;

  class ShowClock {
    constructor(context) {
      this.context = context;
      this.startFrame = null;
      this.underrunFrames = 0;
      this.last = 0;  // PC time, ns
      this.lastWall = performance.now();
      this.created = this.lastWall;
    }

    audioTime() {
      const c = this.context;
      if (!c || this.startFrame === null || c.state !== 'running') return null;
      let contextTime = c.currentTime;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
        contextTime = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
      const heard = contextTime * c.sampleRate - this.startFrame - this.underrunFrames;
      return (Math.max(0, heard) / c.sampleRate) * 1e9;
    }

    now() {
      const wall = performance.now();
      const step = (wall - this.lastWall) * 1e6;
      const audio = this.audioTime();
      let t;
      if (audio !== null) {
        page.clock = 'audio';
        t = Math.min(Math.max(audio, this.last + step * (1 - kSlew)), this.last + step * (1 + kSlew));
      } else if (this.context && this.startFrame === null && wall - this.created < kSoundStartWaitMs) {
        t = this.last;
      } else {
        page.clock = 'wall';
        t = this.last + step;
      }
      this.last = t;
      this.lastWall = wall;
      return t;
    }
  }

  // --- keys --------------------------------------------------------------------------------

  // Make codes of a PC/AT keyboard (set 1) by the key's position.
  const kScan = {
    Escape: 0x01, Backquote: 0x29, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
    BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, Semicolon: 0x27, Quote: 0x28,
    Backslash: 0x2b, IntlBackslash: 0x56, Comma: 0x33, Period: 0x34, Slash: 0x35, Space: 0x39,
    NumpadEnter: 0x1c, NumpadMultiply: 0x37, NumpadSubtract: 0x4a, NumpadAdd: 0x4e,
    Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  };
  'QWERTYUIOP'.split('').forEach((k, i) => (kScan['Key' + k] = 0x10 + i));
  'ASDFGHJKL'.split('').forEach((k, i) => (kScan['Key' + k] = 0x1e + i));
  'ZXCVBNM'.split('').forEach((k, i) => (kScan['Key' + k] = 0x2c + i));
  '1234567890'.split('').forEach((k, i) => (kScan['Digit' + k] = 0x02 + i));
  for (let n = 1; n <= 10; ++n) kScan['F' + n] = 0x3a + n;
  kScan.F12 = 0x86;  // extended: no character
  '0123456789'.split('').forEach((k, i) => (kScan['Numpad' + k] = [0x52, 0x4f, 0x50, 0x51, 0x4b, 0x4c, 0x4d, 0x47, 0x48, 0x49][i]));
  const kControlCharacter = {Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09};
  const kGreyKeys = new Set(['Home', 'ArrowUp', 'PageUp', 'ArrowLeft', 'ArrowRight', 'End',
    'ArrowDown', 'PageDown', 'Insert', 'Delete']);
  const kModifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock',
    'NumLock', 'ScrollLock', 'OS', 'Fn', 'ContextMenu']);

  // The BIOS keystroke of a key press: make code high, character low; null for keys the BIOS
  // puts nothing in the buffer for (the modifiers and locks).
  function keystroke(event) {
    if (kModifiers.has(event.key)) return null;
    const scan = kScan[event.code] || 0;
    let character = 0;
    if (event.code in kControlCharacter) character = kControlCharacter[event.code];
    else if (kGreyKeys.has(event.code)) character = 0xe0;
    else if (event.key.length === 1 && event.key.charCodeAt(0) < 0x7f && !event.altKey) {
      character = event.key.charCodeAt(0);
      if (event.ctrlKey && /[a-z]/i.test(event.key)) character = event.key.toUpperCase().charCodeAt(0) - 0x40;
    }
    if (scan === 0 && character === 0) return null;
    return (scan << 8) | character;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }

  function isFullscreenKey(event) {
    return event.code === 'F11' || (event.altKey && event.code === 'Enter');
  }

  function isBreakKey(event) {
    return event.ctrlKey && (event.code === 'Pause' || event.code === 'ScrollLock' || event.key === 'Cancel');
  }

  // --- the show ------------------------------------------------------------------------------

  let show = null;  // {machine, context, node, clock}

  async function openSound() {
    let context;
    try {
      context = new AudioContext({sampleRate: kSampleRate, latencyHint: 'interactive'});
    } catch (e) {
      return null;
    }
    const resumed = context.resume().catch(() => {});
    try {
      await context.audioWorklet.addModule('sound-worklet.js');
      const node = new AudioWorkletNode(context, 'velmora-sound',
          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
      node.connect(context.destination);
      await resumed;
      return {context, node};
    } catch (e) {
      context.close().catch(() => {});
      return null;
    }
  }

  async function start() {
    if (page.phase === 'starting' || page.phase === 'running') return;
    page.phase = 'starting';
    startOverlay.hidden = true;
    again.hidden = true;
    text.hidden = true;
    canvas.hidden = false;
    painter.fillStyle = '#000';
    painter.fillRect(0, 0, 320, 200);
    // The audio context is made while the gesture still counts.
    const soundPromise = openSound();
    let bytes;
    try {
      bytes = await wasmBytes;
    } catch (error) {
      soundPromise.then((s) => s && s.context.close().catch(() => {}));
      throw error;
    }
    const sound = await soundPromise;
    const machine = await VelmoraMachine.create(Velmora, {wasmBinary: bytes});
    const clock = new ShowClock(sound && sound.context);
    const current = {machine, sound, clock};
    show = current;
    Object.assign(page, {
      machine, sound: !!sound, shownRetrace: 0, refreshes: 0, underrunFrames: 0,
      underruns: [], soundPlayed: 0, soundStartedAt: null, exitCode: null,
    });
    if (sound) {
      sound.node.port.onmessage = (event) => onSoundMessage(current, event.data);
    }
    // Without an output the sleeps render the sound, which moves the timer interrupts.
    machine.start({sound: !!sound, audioInSleep: !sound, sampleRate: kSampleRate});
    page.phase = 'running';
    requestAnimationFrame(refresh);
  }

  // A show that cannot start says why, on the page (from a file:// address a browser refuses
  // to load the module).
  function begin() {
    start().catch((error) => {
      page.phase = 'waiting';
      startOverlay.hidden = false;
      startOverlay.lastElementChild.textContent =
          `The intro cannot start here (${error.message}). Serve this folder over HTTP, ` +
          'for example with scripts/web.sh.';
    });
  }

  function onSoundMessage(current, message) {
    if (show !== current) return;
    const {machine, sound, clock} = current;
    if (message.type === 'need') {
      const samples = machine.renderSound(message.frames);
      sound.node.port.postMessage({samples}, [samples.buffer]);
    } else if (message.type === 'started') {
      clock.startFrame = message.frame;
      page.soundStartedAt = performance.now();
    } else if (message.type === 'status') {
      if (message.underrunFrames > clock.underrunFrames) {
        page.underruns.push({at: performance.now(), frames: message.underrunFrames - clock.underrunFrames});
      }
      clock.underrunFrames = message.underrunFrames;
      page.underrunFrames = message.underrunFrames;
      page.soundPlayed = message.played;
    }
  }

  function refresh() {
    if (!show || page.phase !== 'running') return;
    const {machine, clock} = show;
    machine.runTo(clock.now());
    page.refreshes += 1;
    const retrace = machine.pictureRetrace();
    if (retrace !== page.shownRetrace) {
      image.data.set(machine.pictureRgba());
      painter.putImageData(image, 0, 0);
      page.shownRetrace = retrace;
    }
    if (machine.done()) {
      end();
      return;
    }
    requestAnimationFrame(refresh);
  }

  function end() {
    const {machine, sound} = show;
    page.exitCode = machine.exitCode();
    page.phase = 'ended';
    canvas.hidden = true;
    showTextScreen(machine.textScreen());
    // The song's stop is still in the output's queue.
    if (sound) setTimeout(() => sound.context.close().catch(() => {}), 500);
    show = null;
    again.hidden = false;
    again.focus();
  }

  // --- the text screen ------------------------------------------------------------------

  const kTextColours = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
    '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];
  // Code page 437 above 7Fh for the characters a console line may hold.
  const kCp437High = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»';

  function cp437(c) {
    if (c >= 0x20 && c < 0x7f) return String.fromCharCode(c);
    if (c >= 0x80 && c < 0x80 + kCp437High.length) return kCp437High[c - 0x80];
    return ' ';
  }

  function showTextScreen(screenState) {
    text.textContent = '';
    screenState.rows.forEach((row, r) => {
      let run = null;
      row.forEach((cell, c) => {
        const isCursor = r === screenState.cursorRow && c === screenState.cursorColumn;
        const attribute = cell.attribute;
        if (!run || run.attribute !== attribute || isCursor || run.cursor) {
          run = {attribute, cursor: isCursor, span: document.createElement('span')};
          run.span.style.color = kTextColours[attribute & 0x0f];
          run.span.style.background = kTextColours[(attribute >> 4) & 0x07];
          if (isCursor) run.span.className = 'cursor';
          text.appendChild(run.span);
        }
        run.span.textContent += isCursor && cell.char <= 0x20 ? '_' : cp437(cell.char);
      });
      text.appendChild(document.createTextNode('\n'));
    });
    text.hidden = false;
    fitText();
  }

  // 80 x 25 cells fill the monitor as the VGA's 720 x 400 text mode fills a 4:3 screen.
  function fitText() {
    if (text.hidden) return;
    const box = monitor.getBoundingClientRect();
    const cell = box.height / 25;
    text.style.fontSize = `${cell}px`;
    text.style.transform = 'none';
    const width = text.scrollWidth || 1;
    text.style.transform = `scaleX(${box.width / width})`;
  }

  // --- events ------------------------------------------------------------------------------

  window.addEventListener('keydown', (event) => {
    if (isFullscreenKey(event)) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (page.phase === 'waiting') {
      if (kModifiers.has(event.key)) return;
      event.preventDefault();
      begin();
      return;
    }
    if (page.phase !== 'running' || !show) return;
    if (isBreakKey(event)) {
      event.preventDefault();
      show.machine.ctrlBreak();
      return;
    }
    const k = keystroke(event);
    if (k === null) return;
    // The browser keeps its own shortcuts (Ctrl+R, Ctrl+W ...); every other key is the PC's.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    show.machine.press(k);
  });
  startOverlay.addEventListener('click', () => begin());
  again.addEventListener('click', () => begin());
  fullscreenButton.addEventListener('click', () => toggleFullscreen());
  window.addEventListener('resize', fitText);
  document.addEventListener('fullscreenchange', fitText);
})();
