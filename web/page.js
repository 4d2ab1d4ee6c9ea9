// The page: starts the show on a click, tap or key (browsers give sound only after a gesture),
// drives the machine each display refresh, plays its sound through an AudioWorklet (or runs
// silent on the wall clock where no sound plays), hands it the keys pressed (a tap is the space
// bar), and shows the text screen the program leaves behind.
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
  const muteButton = document.getElementById('mute');
  const notice = document.getElementById('notice');
  // ?picture=webgl or ?picture=2d chooses the way the picture is drawn (for tests and
  // comparisons); otherwise the cheaper one here.
  const pictureWay = new URLSearchParams(location.search).get('picture');
  const picture = new PicturePainter(canvas, {webgl: pictureWay ? pictureWay === 'webgl' : 'auto'});
  // A phone or tablet: its start text speaks of taps, not keys.
  const touchFirst = matchMedia('(pointer: coarse)').matches && !matchMedia('(pointer: fine)').matches;

  // What the page is doing, for the person and for tests.
  const page = {
    phase: 'waiting',  // waiting, starting, running, ended
    shownRetrace: 0,   // the retrace whose picture the canvas holds
    shownAt: 0,        // performance.now() of the refresh that showed it
    refreshes: 0,
    // The last 1024 refreshes: wall time (performance.now()) and the retrace shown, in turn.
    history: new Float64Array(2048),
    sound: false,      // the sound plays now
    clock: 'wall',
    audioGapMs: null,  // the sample heard less the picture's time, while the clock follows it
    muted: false,
    painter: picture.kind,
    touchFirst,
    underrunFrames: 0,
    underruns: [],      // [{at: performance.now() ms, frames}]
    soundPlayed: 0,     // samples the output has played
    soundStartedAt: null,
    showStartedAt: null,  // performance.now() when the machine started
    exitCode: null,
    machine: null,
    // Milliseconds of the page's thread spent in the machine, on the picture and on the sound.
    busy: {machine: 0, picture: 0, sound: 0},
    grab: () => picture.grab(),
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
  // The show waits a moment for its sound to start, so picture and song start together; an
  // output that does not play by then (suspended, no device, refused), or stops playing for as
  // long, leaves the show on the wall clock, silent, until it plays again.
  const kSlew = 0.005;
  const kSoundWaitMs = 1000;

  class ShowClock {
    constructor(context) {
      this.context = context;
      this.holding = !!context;  // until the sound starts or the wait ends
      this.following = null;     // {startFrame, baseFrames, underrunFrames} while sound plays
      this.last = 0;  // PC time, ns
      this.lastWall = performance.now();
      this.lastAudio = {contextTime: -1, wall: this.lastWall};
    }

    // The PC time of the sample now heard: `baseFrames` samples had been rendered when the
    // output began to play at context frame `startFrame`.
    audioTime() {
      const c = this.context;
      const f = this.following;
      if (!f || f.startFrame === null || c.state !== 'running') return null;
      let contextTime = c.currentTime;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
        contextTime = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
      const heard = contextTime * c.sampleRate - f.startFrame - f.underrunFrames;
      return ((f.baseFrames + Math.max(0, heard)) / c.sampleRate) * 1e9;
    }

    // Whether the output's clock has stood still for a moment (it plays nothing).
    audioStalled(wall) {
      const c = this.context;
      if (c.state === 'running' && c.currentTime !== this.lastAudio.contextTime) {
        this.lastAudio = {contextTime: c.currentTime, wall};
      }
      return wall - this.lastAudio.wall > kSoundWaitMs;
    }

    now() {
      const wall = performance.now();
      const step = (wall - this.lastWall) * 1e6;
      const audio = this.audioTime();
      let t;
      if (audio !== null) {
        t = Math.min(Math.max(audio, this.last + step * (1 - kSlew)), this.last + step * (1 + kSlew));
      } else if (this.holding) {
        t = this.last;
      } else {
        t = this.last + step;
      }
      page.clock = audio !== null ? 'audio' : 'wall';
      page.audioGapMs = audio !== null ? (audio - t) / 1e6 : null;
      this.last = t;
      this.lastWall = wall;
      return t;
    }
  }

  // --- keys --------------------------------------------------------------------------------

  // Keys that start nothing on the waiting page.
  const kModifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock',
    'NumLock', 'ScrollLock', 'OS', 'Fn', 'ContextMenu']);

  // A key press for the PC: its position, its shift states and what the layout typed (a
  // character, or a name such as 'Enter', which types none). The PC's BIOS, in the module,
  // makes the keystroke or the break of it; returns whether the key was the PC's. AltGr (which
  // some systems report as Ctrl+Alt) types a layout's third character, to the BIOS an Alt.
  function pressKey(machine, event) {
    const altGr = event.getModifierState('AltGraph');
    return machine.keyDown(event.code, {
      shift: event.shiftKey,
      ctrl: event.ctrlKey && !altGr,
      alt: event.altKey && !altGr,
      altGr,
      capsLock: event.getModifierState('CapsLock'),
      numLock: event.getModifierState('NumLock'),
    }, event.key);
  }

  function toggleFullscreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }

  function isFullscreenKey(event) {
    return event.code === 'F11' || (event.altKey && event.code === 'Enter');
  }

  // --- the show ------------------------------------------------------------------------------

  let show = null;  // {machine, sound, clock}

  // The audio context, the worklet that plays the machine's samples, and a gain for muting.
  // Nothing here waits for the context to run: a browser without an output may keep it
  // suspended for good (its resume() never settles), and the show goes on without it.
  async function openSound() {
    let context;
    try {
      context = new AudioContext({sampleRate: kSampleRate, latencyHint: 'interactive'});
    } catch (e) {
      return null;
    }
    context.resume().catch(() => {});
    try {
      const loaded = context.audioWorklet.addModule('sound-worklet.js');
      const late = new Promise((_, reject) => setTimeout(() => reject(new Error('late')), kSoundWaitMs));
      await Promise.race([loaded, late]);
      const node = new AudioWorkletNode(context, 'velmora-sound',
          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
      const gain = context.createGain();
      gain.gain.value = page.muted ? 0 : 1;
      node.connect(gain).connect(context.destination);
      return {context, node, gain};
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
    picture.clear();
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
    const current = {machine, sound, clock, startedAt: performance.now()};
    show = current;
    Object.assign(page, {
      machine, sound: false, shownRetrace: 0, shownAt: 0, refreshes: 0, underrunFrames: 0,
      underruns: [], soundPlayed: 0, soundStartedAt: null, showStartedAt: current.startedAt, exitCode: null,
    });
    muteButton.hidden = !sound;
    // The machine makes sound only where an output exists; until it plays, the output pulls the
    // sound (which moves the timer interrupts); without one, the sleeps render it.
    machine.start({sound: !!sound, audioInSleep: !sound, sampleRate: kSampleRate});
    if (sound) {
      sound.node.port.onmessage = (event) => onSoundMessage(current, event.data);
      clock.following = {startFrame: null, baseFrames: 0, underrunFrames: 0};
    } else {
      say('No sound here: the intro plays silent.');
    }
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

  // The output plays nothing: the show goes on silent on the wall clock, the sleeps render
  // the sound, and the worklet drops what it holds and reports when its output plays again.
  function goSilent(current) {
    const {machine, sound, clock} = current;
    clock.holding = false;
    clock.following = null;
    machine.setAudioInSleep(true);
    sound.node.port.postMessage({type: 'pause'});
    page.sound = false;
    say('No sound here yet: the intro plays silent (the sound button asks for it).');
  }

  // The output plays again: the sound goes on from the last sample the sleeps rendered.
  function joinSound(current) {
    const {machine, sound, clock} = current;
    if (clock.following) return;
    machine.setAudioInSleep(false);
    clock.following = {startFrame: null, baseFrames: machine.audioFramesRendered(), underrunFrames: 0};
    clock.lastAudio = {contextTime: -1, wall: performance.now()};
    sound.node.port.postMessage({type: 'play'});
  }

  function onSoundMessage(current, message) {
    if (show !== current) return;
    const {machine, sound, clock} = current;
    if (message.type === 'need') {
      if (!clock.following) return;
      const t0 = performance.now();
      const samples = machine.renderSound(message.frames);
      sound.node.port.postMessage({type: 'samples', samples}, [samples.buffer]);
      page.busy.sound += performance.now() - t0;
    } else if (message.type === 'started') {
      if (!clock.following) return;
      clock.following.startFrame = message.frame;
      clock.holding = false;
      page.sound = true;
      if (page.soundStartedAt === null) page.soundStartedAt = performance.now();
      say('');
    } else if (message.type === 'alive') {
      joinSound(current);
    } else if (message.type === 'status') {
      const f = clock.following;
      if (!f) return;
      if (message.underrunFrames > f.underrunFrames) {
        page.underruns.push({at: performance.now(), frames: message.underrunFrames - f.underrunFrames});
      }
      f.underrunFrames = message.underrunFrames;
      page.underrunFrames = message.underrunFrames;
      page.soundPlayed = message.played;
    }
  }

  function refresh() {
    if (!show || page.phase !== 'running') return;
    const current = show;
    const {machine, sound, clock} = current;
    const wall = performance.now();
    if (sound && clock.following &&
        (clock.audioStalled(wall) || (clock.holding && wall - current.startedAt > kSoundWaitMs))) {
      goSilent(current);
    }
    machine.runTo(clock.now());
    if (!clock.following) machine.dropSleepSound();
    page.refreshes += 1;
    const t1 = performance.now();
    page.busy.machine += t1 - wall;
    const retrace = machine.pictureRetrace();
    if (retrace !== page.shownRetrace) {
      picture.show(machine);
      page.shownRetrace = retrace;
      page.shownAt = wall;
      page.busy.picture += performance.now() - t1;
    }
    const slot = (page.refreshes % 1024) * 2;
    page.history[slot] = wall;
    page.history[slot + 1] = retrace;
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
    say('');
    showTextScreen(machine.textScreen());
    // The song's stop is still in the output's queue.
    if (sound) setTimeout(() => sound.context.close().catch(() => {}), 500);
    show = null;
    muteButton.hidden = true;
    again.hidden = false;
    again.focus();
  }

  // A line under the picture about the sound; empty hides it.
  function say(line) {
    notice.textContent = line;
    notice.hidden = line === '';
  }

  // Muting silences the output and keeps it playing, so the clock still follows it. While the
  // show runs silent for want of sound, the button (a gesture) asks for the sound instead.
  function toggleMute() {
    if (show && show.sound && !show.clock.following) {
      show.sound.context.resume().catch(() => {});
      return;
    }
    page.muted = !page.muted;
    muteButton.textContent = page.muted ? 'Sound off' : 'Sound on';
    muteButton.setAttribute('aria-pressed', String(page.muted));
    if (show && show.sound) {
      show.sound.gain.gain.value = page.muted ? 0 : 1;
      show.sound.context.resume().catch(() => {});
    }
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
    // The browser keeps its own shortcuts (Ctrl+R, Ctrl+W ...); every other key is the PC's.
    if (pressKey(show.machine, event) && !event.ctrlKey && !event.metaKey) event.preventDefault();
  });
  // A tap on the picture ends the show as a key does (a mouse click does not: on the PC a
  // mouse is no key).
  screen.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || page.phase !== 'running' || !show) return;
    event.preventDefault();
    show.machine.keyDown('Space', {}, ' ');
  });
  startOverlay.addEventListener('click', () => begin());
  again.addEventListener('click', () => begin());
  fullscreenButton.addEventListener('click', () => toggleFullscreen());
  muteButton.addEventListener('click', () => toggleMute());
  // Fullscreen is offered only where the browser grants it to the page (not on a phone's
  // browser that has no element fullscreen, nor in an embedding frame without the permission).
  const canFullscreen = !!(document.fullscreenEnabled && screen.requestFullscreen);
  fullscreenButton.hidden = !canFullscreen;
  if (touchFirst) {
    document.getElementById('start-line').textContent = 'Tap to start the intro, with sound.';
    document.getElementById('end-line').textContent = 'Then a tap ends it';
  } else if (!canFullscreen) {
    document.getElementById('end-line').textContent = 'Then any key ends it';
  }
  window.addEventListener('resize', fitText);
  document.addEventListener('fullscreenchange', fitText);
})();
