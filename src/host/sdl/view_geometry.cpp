#include "host/sdl/view_geometry.h"

#include <algorithm>
#include <cstdint>

namespace host {

ViewRect AspectFit(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ViewRect view;
  const int64_t w = width, h = height;
  if (w * kAspectHeight >= h * kAspectWidth) {
    // Wider than 4:3: full height, bars left and right.
    view.height = height;
    view.width = static_cast<int>(std::min<int64_t>(
        w, (h * kAspectWidth * 2 + kAspectHeight) / (kAspectHeight * 2)));  // rounded
  } else {
    view.width = width;
    view.height = static_cast<int>(
        std::min<int64_t>(h, (w * kAspectHeight * 2 + kAspectWidth) / (kAspectWidth * 2)));
  }
  view.width = std::max(view.width, 1);
  view.height = std::max(view.height, 1);
  view.x = (width - view.width) / 2;
  view.y = (height - view.height) / 2;
  return view;
}

Prescale PrescaleFor(int width, int height, int max_texture_size) {
  auto factor = [max_texture_size](int size, int picture) {
    int k = std::max(1, (size + picture - 1) / picture);
    if (max_texture_size > 0) k = std::min(k, std::max(1, max_texture_size / picture));
    return k;
  };
  return {factor(width, kPictureWidth), factor(height, kPictureHeight)};
}

int DefaultWindowScale(int usable_width, int usable_height) {
  const int64_t w = int64_t{usable_width} * 9 / 10;
  const int64_t h = int64_t{usable_height} * 9 / 10;
  const int64_t n = std::min(w / kPictureWidth, h / (kPictureWidth * kAspectHeight / kAspectWidth));
  return static_cast<int>(std::clamp<int64_t>(n, 1, 16));
}

}  // namespace host
