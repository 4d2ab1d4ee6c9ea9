/*
 * Keeps PC time in an atomic that moves only in SleepUntil. SleepUntil sleeps to the target,
 * catches up, or jumps to the wall time when more than kMostBehind behind, then renders any audio
 * due.
 */
#include "host/sdl/wall_clock.h"

#include <thread>

namespace host {

void WallClock::Restart() {
  start_ = std::chrono::steady_clock::now();
  now_.store(0);
}

pc::Nanoseconds WallClock::WallNow() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

void WallClock::SleepUntil(pc::Nanoseconds t) {
  if (t <= Now()) return;
  const pc::Nanoseconds wall = WallNow();
  if (t > wall) {
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(t));
    now_.store(t);
  } else if (wall - t > kMostBehind) {
    now_.store(wall);
  } else {
    now_.store(t);
  }
  if (machine_ == nullptr) return;
  // These are the audio frames due by PC time. For example, 0.5 s at 44100 Hz is 22050, and only
  // the shortfall is rendered.
  const int64_t due = pc::MulDiv(Now(), machine_->config().sample_rate, pc::kSecond);
  const int64_t pending = due - machine_->audio_frames_rendered();
  if (pending > 0) machine_->RenderAudio(nullptr, static_cast<size_t>(pending));
}

}  // namespace host
