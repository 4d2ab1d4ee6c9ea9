// The last few pictures by retrace index (retrace k starts at Vga::RetraceStart(k)), for a window
// that picks the frame each refresh shows (and mixes two) instead of taking the newest: the main
// line writes every frame, the window thread copies out the ones it needs. Each slot has its own
// lock, held for one copy; the two threads want different slots nearly always.
//   history.Write(retrace, video_memory, dac);          // main line
//   Frame f;  if (history.Read(n, f)) show f;            // window thread: n, or the newest before
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "host/sdl/frame_mailbox.h"

namespace host {

class FrameHistory {
 public:
  static constexpr size_t kFrames = 6;

  void Write(int64_t retrace, const uint8_t* pixels, const std::array<pc::Rgb6, 256>& dac);
  // Copies frame `retrace` into `out`, or the newest older one still held when that one was
  // never written; false when there is neither.
  bool Read(int64_t retrace, Frame& out) const;

 private:
  struct Slot {
    mutable std::mutex mutex;
    bool written = false;  // guarded by mutex
    Frame frame;           // guarded by mutex
  };
  std::array<Slot, kFrames> slots_;
};

// One picture from two, each through its own DAC: 0xFFRRGGBB, each channel
// (a * (256 - weight) + b * weight) / 256, weight 0 to 256.
void MixPictures(const Frame& a, const Frame& b, uint32_t weight, uint32_t* out);

}  // namespace host
