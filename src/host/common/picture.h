// The picture every host shows: mode 13h, 320 x 200 pixels of one byte each, through the DAC, on
// a monitor that shows it at 4:3 (each pixel 1.2 times as tall as it is wide).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/vga.h"

namespace host {

inline constexpr uint8_t kGraphicsMode = 0x13;
inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
inline constexpr size_t kPicturePixels = size_t{kPictureWidth} * size_t{kPictureHeight};
// The shape of the picture on the monitor.
inline constexpr int kAspectWidth = 4;
inline constexpr int kAspectHeight = 3;
// The height of the picture at 4:3 when it is kPictureWidth wide: 240.
inline constexpr int kAspectPictureHeight = kPictureWidth * kAspectHeight / kAspectWidth;

// The 256 colours of the DAC, 6 bits a component.
using Dac = std::array<pc::Rgb6, 256>;

// A captured picture: video memory as a retrace showed it and the DAC it was seen through,
// which is all a host needs to show, scale or save it later, on any thread.
struct Picture {
  std::array<uint8_t, kPicturePixels> pixels{};
  Dac dac{};

  // Takes the picture the VGA shows now.
  void Capture(const pc::Vga& vga) {
    std::copy_n(vga.video_memory(), pixels.size(), pixels.begin());
    dac = vga.dac();
  }
};

}  // namespace host
