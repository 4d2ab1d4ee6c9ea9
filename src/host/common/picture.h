// The picture every host shows: mode 13h, 320 x 200 pixels of one byte each, through the DAC, on
// a monitor that shows it at 4:3 (each pixel 1.2 times as tall as it is wide).
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace host
