#include "host/web/web_host.h"

#include <algorithm>
#include <cstring>

// Provided by the page (web_library.js): returns once the page has moved the limit, with the
// main line's stack unwound and rewound by Asyncify in between.
extern "C" void velmora_web_sleep();

namespace host {

namespace {

pc::MachineConfig MachineFor(const WebConfig& config) {
  pc::MachineConfig machine;
  machine.sound = config.sound;
  machine.sample_rate = config.sample_rate;
  return machine;
}
}  // namespace

WebHost::WebHost(const WebConfig& config)
    : config_(config),
      machine_(MachineFor(config)),
      sound_fade_(config.sample_rate, true),
      sleep_fade_(config.sample_rate) {
  machine_.set_clock(this);
  machine_.set_monitor(this);
}

void WebHost::Start(const Program& program) {
  exit_code_ = machine_.Run([&] { program(machine_); });
  done_ = true;
  if (!config_.audio_in_sleep) return;
  const size_t start = sleep_sound_.size();
  sleep_sound_.resize(start + sleep_fade_.hold_frames());
  sleep_sound_.resize(start + sleep_fade_.Finish(sleep_sound_.data() + start));
}

void WebHost::set_limit(pc::Nanoseconds t) { limit_ = std::max(limit_, t); }

void WebHost::SleepUntil(pc::Nanoseconds t) {
  if (t <= now_) return;
  while (t > limit_) velmora_web_sleep();
  // Work between two sleeps takes no PC time, so the retrace edge is seen the moment it comes;
  // a main line far behind the page jumps to the page's time instead of racing to catch up.
  now_ = limit_ - t > kMostBehind ? limit_ : t;
  if (now_ != t)
    retraces_skipped_ += pc::Vga::RetracesStartedBy(now_) - pc::Vga::RetracesStartedBy(t);
  if (!config_.audio_in_sleep) return;
  const int64_t due = pc::MulDiv(now_, config_.sample_rate, pc::kSecond);
  const int64_t pending = due - machine_.audio_frames_rendered();
  if (pending <= 0) return;
  sleep_chunk_.resize(static_cast<size_t>(pending));
  machine_.RenderAudio(sleep_chunk_.data(), sleep_chunk_.size());
  const size_t start = sleep_sound_.size();
  sleep_sound_.resize(start + sleep_chunk_.size());
  sleep_sound_.resize(start + sleep_fade_.Pass(sleep_chunk_.data(), sleep_chunk_.size(),
                                               sleep_sound_.data() + start));
}

const int16_t* WebHost::RenderSound(size_t frames) {
  sound_.assign(frames, 0);
  if (!done_) {
    machine_.RenderAudio(sound_.data(), frames);
    sound_fade_.Pass(sound_.data(), frames, sound_.data());
    return sound_.data();
  }
  // After the show: the held sound, faded, over as many calls as it takes; then silence.
  if (!sound_faded_) {
    fade_tail_.resize(sound_fade_.hold_frames());
    fade_tail_.resize(sound_fade_.Finish(fade_tail_.data()));
    sound_faded_ = true;
  }
  const size_t n = std::min(frames, fade_tail_.size() - fade_sent_);
  std::copy_n(fade_tail_.begin() + static_cast<std::ptrdiff_t>(fade_sent_), n, sound_.begin());
  fade_sent_ += n;
  return sound_.data();
}

void WebHost::Retrace(int64_t number, const pc::Vga& vga) {
  if (vga.mode() != kGraphicsMode) return;
  picture_.Capture(vga);
  picture_retrace_ = number;
}

const uint8_t* WebHost::PicturePaletteRgba() {
  // RGBA in memory order: 0xAABBGGRR on little endian.
  for (size_t i = 0; i < palette_rgba_.size(); ++i) {
    palette_rgba_[i] = 0xFF000000u |
                       static_cast<uint32_t>(pc::Vga::Widen(picture_.dac[i].blue)) << 16 |
                       static_cast<uint32_t>(pc::Vga::Widen(picture_.dac[i].green)) << 8 |
                       pc::Vga::Widen(picture_.dac[i].red);
  }
  return reinterpret_cast<const uint8_t*>(palette_rgba_.data());
}

const uint8_t* WebHost::PictureRgba() {
  if (rgba_retrace_ == picture_retrace_) return rgba_.data();
  rgba_retrace_ = picture_retrace_;
  PicturePaletteRgba();
  for (size_t i = 0; i < picture_.pixels.size(); ++i) {
    std::memcpy(&rgba_[i * 4], &palette_rgba_[picture_.pixels[i]], 4);
  }
  return rgba_.data();
}

}  // namespace host
