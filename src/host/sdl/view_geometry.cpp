/*
 * Works out the picture's on-screen size: whole prescale factors per axis for a view, and the
 * default window scale from the usable desktop.
 */
#include "host/sdl/view_geometry.h"

#include <algorithm>
#include <cstdint>

namespace host {

Prescale PrescaleFor(int width, int height, int max_texture_size) {
  auto factor = [max_texture_size](int size, int picture) {
    // Ceiling division: a 1000-pixel-wide view over 320 gives 4. A 1024 texture limit cuts that to
    // 1024/320 = 3, and never below 1.
    int k = std::max(1, (size + picture - 1) / picture);
    if (max_texture_size > 0) k = std::min(k, std::max(1, max_texture_size / picture));
    return k;
  };
  return {factor(width, kPictureWidth), factor(height, kPictureHeight)};
}

int DefaultWindowScale(int usable_width, int usable_height) {
  const int64_t w = int64_t{usable_width} * 9 / 10;
  const int64_t h = int64_t{usable_height} * 9 / 10;
  const int64_t n = std::min(w / kPictureWidth, h / kAspectPictureHeight);
  return static_cast<int>(std::clamp<int64_t>(n, 1, 16));
}

}  // namespace host
