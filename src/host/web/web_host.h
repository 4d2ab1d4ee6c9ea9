// The machine in a web page. The page's script owns the time: each display refresh it tells
// the host how far PC time may run, and the program's main line runs up to there, then yields
// back to the page (its retrace wait becomes a return to the browser, through emscripten's
// Asyncify). The page shows the newest picture; an AudioWorklet pulls the sound.
//   host::WebHost web({.sound = true, .audio_in_sleep = false});
//   web.Start([](pc::Machine& m) { driver::Intro(m).Main(); });   // returns at the first sleep
//   web.set_limit(t);  ... the page resumes the main line (see web_library.js) ...
// Time: with a sound output, the page moves the limit with the audio clock (the sample now
// heard) and pulls the sound ahead of it with RenderSound, which fires the timer interrupts
// at their samples, as the window host's audio callback does. Without one, or on the virtual
// clock of a test, each sleep renders the sound up to its end before the main line goes on, as
// the headless host does, so its samples equal the native program's. The page switches between
// the two during a show when its output stops or starts playing (the timer interrupts then go
// on with the sleeps, and the sound picks up from the last sample rendered). Either way the
// sound's last milliseconds fade to zero when the show ends, as in every output (EndFade).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/common/end_fade.h"
#include "host/common/picture.h"
#include "pc/machine.h"

namespace host {

struct WebConfig {
  bool sound = true;
  int sample_rate = 48000;
  // Sleeps render the sound of their interval (no sound output pulls it, or a test collects it).
  bool audio_in_sleep = false;
};

class WebHost final : public pc::Clock, private pc::Monitor {
 public:
  using Program = std::function<void(pc::Machine&)>;

  // How far the main line may fall behind the page's time and still catch up; beyond it (a
  // page that was hidden) it jumps, and the retraces it missed are not shown. A browser's
  // main thread on a busy machine can stand still for a good part of a second, and catching up
  // that much costs a few dozen frames' work, so the page allows more than the window does.
  static constexpr pc::Nanoseconds kMostBehind = 1'000'000'000;

  explicit WebHost(const WebConfig& config);

  // Runs the program until its first sleep (or its end).
  void Start(const Program& program);

  // The main line may run up to PC time t; it sleeps (yields to the page) at its first wait
  // beyond it. The limit never moves back.
  void set_limit(pc::Nanoseconds t);
  pc::Nanoseconds limit() const { return limit_; }

  // pc::Clock, on the main line.
  pc::Nanoseconds Now() override { return now_; }
  void SleepUntil(pc::Nanoseconds t) override;

  // Pulls `frames` samples of sound from the machine (audio clock mode), EndFade::kMilliseconds
  // behind it; after the show, the fade and then silence. They stay valid until the next call.
  const int16_t* RenderSound(size_t frames);
  // The sound the sleeps rendered since the last call (audio_in_sleep mode).
  const std::vector<int16_t>& sleep_sound() const { return sleep_sound_; }
  void ClearSleepSound() { sleep_sound_.clear(); }
  // Whether the sleeps render the sound from now on (true) or an output pulls it (false).
  void set_audio_in_sleep(bool on) { config_.audio_in_sleep = on; }
  // Samples rendered so far, by either way: the PC time of the next one.
  int64_t audio_frames_rendered() const { return machine_.audio_frames_rendered(); }

  // The newest picture a retrace showed in mode 13h: video memory and the DAC at that moment.
  int64_t picture_retrace() const { return picture_retrace_; }
  const uint8_t* picture_pixels() const { return picture_.pixels.data(); }
  const Dac& picture_dac() const { return picture_.dac; }
  // The picture's 256 colours as RGBA bytes, 6-bit components widened as the monitor widens
  // them (for a page that applies the palette itself), and the picture as RGBA bytes.
  const uint8_t* PicturePaletteRgba();
  const uint8_t* PictureRgba();
  // Retraces the main line slept through without showing them (a stalled page).
  int64_t retraces_skipped() const { return retraces_skipped_; }

  bool done() const { return done_; }
  int exit_code() const { return exit_code_; }
  pc::Machine& machine() { return machine_; }

 private:
  void Retrace(int64_t number, const pc::Vga& vga) override;

  WebConfig config_;
  pc::Machine machine_;
  pc::Nanoseconds now_ = 0;
  pc::Nanoseconds limit_ = 0;
  std::vector<int16_t> sound_;
  EndFade sound_fade_;
  bool sound_faded_ = false;
  std::vector<int16_t> fade_tail_;
  size_t fade_sent_ = 0;
  std::vector<int16_t> sleep_sound_;
  EndFade sleep_fade_;
  std::vector<int16_t> sleep_chunk_;
  Picture picture_;
  std::array<uint32_t, 256> palette_rgba_{};
  std::array<uint8_t, kPicturePixels * 4> rgba_{};
  int64_t picture_retrace_ = 0;
  int64_t rgba_retrace_ = -1;
  int64_t retraces_skipped_ = 0;
  bool done_ = false;
  int exit_code_ = 0;
};

}  // namespace host
