#include "host/sdl/frame_history.h"

#include <cstring>

namespace host {

void FrameHistory::Write(int64_t retrace, const uint8_t* pixels,
                         const std::array<pc::Rgb6, 256>& dac) {
  Slot& slot = slots_[static_cast<size_t>(retrace) % kFrames];
  std::lock_guard lock(slot.mutex);
  slot.written = true;
  slot.frame.retrace = retrace;
  std::memcpy(slot.frame.pixels.data(), pixels, slot.frame.pixels.size());
  slot.frame.dac = dac;
}

bool FrameHistory::Read(int64_t retrace, Frame& out) const {
  // The newest frame at or before `retrace`: found first, copied after, under the slot's lock.
  int64_t best = -1;
  for (const Slot& slot : slots_) {
    std::lock_guard lock(slot.mutex);
    if (slot.written && slot.frame.retrace <= retrace && slot.frame.retrace > best) {
      best = slot.frame.retrace;
    }
  }
  if (best < 0) return false;
  const Slot& slot = slots_[static_cast<size_t>(best) % kFrames];
  std::lock_guard lock(slot.mutex);
  // Overwritten meanwhile by a newer frame: that one is past `retrace`, so the caller's choice
  // is lost; it shows what it showed before.
  if (slot.frame.retrace != best) return false;
  out = slot.frame;
  return true;
}

void MixPictures(const Frame& a, const Frame& b, uint32_t weight, uint32_t* out) {
  const std::array<uint32_t, 256> colours_a = pc::Vga::ToArgbPalette(a.dac);
  const std::array<uint32_t, 256> colours_b = pc::Vga::ToArgbPalette(b.dac);
  const uint32_t keep = 256 - weight;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t x = colours_a[a.pixels[i]];
    const uint32_t y = colours_b[b.pixels[i]];
    // Red and blue in one multiply, green in another: each field has 8 bits of headroom.
    const uint32_t red_blue = ((x & 0xFF00FFu) * keep + (y & 0xFF00FFu) * weight) >> 8;
    const uint32_t green = ((x & 0x00FF00u) * keep + (y & 0x00FF00u) * weight) >> 8;
    out[i] = 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
  }
}

}  // namespace host
