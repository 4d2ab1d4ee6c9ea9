// The sound card's output on the audio thread: plays the machine's samples in order, asks the
// page for more well before they run out, and reports when it started and every gap. Paused
// (the page runs the show silent), it drops its samples and says when its output plays again.
// What the page keeps queued here: 400 ms at 48 kHz, so that its main thread may stand still
// that long on a busy machine before the sound breaks up. The picture follows the sample heard,
// not the sample queued, so the queue delays only what the program does to the sound from its
// main line (the song's start and stop).
const kChunkFrames = 2048;
const kLeadFrames = 19200;

class VelmoraSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;  // into queue[0]
    this.queued = 0;
    this.requested = 0;
    this.started = false;
    this.played = 0;
    this.underrunFrames = 0;
    this.underruns = 0;
    this.lastReport = 0;
    this.paused = false;
    this.aliveSent = false;
    this.port.onmessage = (event) => this.onMessage(event.data);
    this.ask();
  }

  onMessage(message) {
    if (message.type === 'samples') {
      if (this.paused) return;
      this.queue.push(message.samples);
      this.queued += message.samples.length;
      this.requested = Math.max(0, this.requested - message.samples.length);
    } else if (message.type === 'pause') {
      this.paused = true;
      this.aliveSent = false;
      this.queue = [];
      this.offset = 0;
      this.queued = 0;
    } else if (message.type === 'play') {
      // A new start: the page counts time from the first sample it now sends.
      this.paused = false;
      this.requested = 0;
      this.started = false;
      this.underrunFrames = 0;
      this.underruns = 0;
      this.ask();
    }
  }

  ask() {
    const want = kLeadFrames - this.queued - this.requested;
    if (want < kChunkFrames) return;
    const frames = Math.ceil(want / kChunkFrames) * kChunkFrames;
    this.requested += frames;
    this.port.postMessage({type: 'need', frames});
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.paused) {
      if (!this.aliveSent) this.port.postMessage({type: 'alive'});
      this.aliveSent = true;
      return true;
    }
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const head = this.queue[0];
      const n = Math.min(out.length - i, head.length - this.offset);
      out.set(head.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === head.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    this.queued -= i;
    const taken = i;
    if (!this.started && i > 0) {
      this.started = true;
      // The first sample plays at this frame of the context (the rest of a short first block
      // is silence before it, never after).
      this.port.postMessage({type: 'started', frame: currentFrame + (out.length - i)});
      out.copyWithin(out.length - i, 0, i);
      out.fill(0, 0, out.length - i);
      i = out.length;
    }
    if (i < out.length) {
      out.fill(0, i);
      if (this.started) {
        this.underrunFrames += out.length - i;
        this.underruns += 1;
      }
    }
    this.played += taken;
    if (currentFrame - this.lastReport >= kChunkFrames || i < out.length) {
      this.lastReport = currentFrame;
      this.port.postMessage({
        type: 'status', frame: currentFrame + out.length, played: this.played,
        underrunFrames: this.underrunFrames, underruns: this.underruns,
      });
    }
    this.ask();
    return true;
  }
}

registerProcessor('velmora-sound', VelmoraSound);
