/*
 * Computes where the picture sits in an output: the output's sides are cross-multiplied with the
 * aspect, in 64-bit so the products cannot overflow int, to choose bars left and right or above
 * and below.
 */
#include "host/common/aspect_fit.h"

#include <algorithm>
#include <cstdint>

#include "host/common/picture.h"

namespace host {

ViewRect AspectFit(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ViewRect view;
  const int64_t w = width, h = height;
  if (w * kAspectHeight >= h * kAspectWidth) {
    // Wider than 4:3: full height, bars left and right.
    view.height = height;
    // Doubling the numerator and adding the divisor's half rounds to nearest: at the header's 4:3,
    // a 1920 x 1080 output gives (8640 + 3) / 6 = 1440 wide, x = 240.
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

}  // namespace host
