// The sound device: SDL's audio thread pulls mono 16-bit samples from the machine, and with
// them the timer interrupts fire, each at the sample where it falls, under the interrupt gate.
//   host::AudioOutput audio;
//   if (audio.Open(48000)) { ...build the machine with sound...; audio.Start(machine); }
//   audio.EndSound();  // the show ended: its last milliseconds fade out, then silence
//   audio.Close();     // waits for the audio thread; before the machine goes away
// The device buffer is kBufferFrames samples (10.7 ms at 48 kHz): the device holds about two
// of them, and the end fade holds back EndFade::kMilliseconds more, so a sound the machine makes
// is heard 15 to 30 ms later.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/end_fade.h"
#include "pc/machine.h"

namespace host {

class AudioOutput {
 public:
  static constexpr int kBufferFrames = 512;

  AudioOutput() = default;
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default output for mono 16-bit samples at `rate`, paused. False when there is no
  // usable device; error() says why.
  bool Open(int rate);
  // From now on the device plays the machine's sound.
  void Start(pc::Machine& machine);
  // The show ended: the held sound fades to zero and the device plays silence from then on.
  // Returns once the fade has gone to the device and the device has asked for more after it
  // (or after a quarter of a second, should the device stall).
  void EndSound();
  void Close();

  bool open() const { return device_ != 0; }
  const std::string& error() const { return error_; }
  const std::string& driver() const { return driver_; }
  int buffer_frames() const { return buffer_frames_; }

  // Filled on the audio thread.
  int64_t callbacks() const { return callbacks_.load(); }
  // The longest time between two pulls after the first, in nanoseconds.
  int64_t longest_gap() const { return longest_gap_.load(); }

 private:
  static void Pull(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  pc::Machine* machine_ = nullptr;  // set before the device is unpaused
  std::string error_;
  std::string driver_;
  int buffer_frames_ = 0;
  std::atomic<int64_t> callbacks_{0};
  std::atomic<int64_t> longest_gap_{0};
  int64_t last_pull_ = -1;  // audio thread only
  std::atomic<bool> ending_{false};
  // Pulls that found the fade gone out already, less one: -1 until the fade is out, 0 on the
  // pull that sends its last sample.
  std::atomic<int64_t> pulls_after_end_{-1};
  EndFade fade_{48000, true};  // audio thread only once started, as are:
  std::vector<int16_t> tail_;  // the faded hold
  size_t tail_sent_ = 0;
};

}  // namespace host
