#include "effects/logo/draw_line.h"

#include <cstdlib>

namespace logo {

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;

constexpr int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

// The walk is the 16-bit one for every line the logo draws (differences up to 578). It runs in
// 32 bits so that a line whose differences overflow 16 bits is still drawn as a straight line
// instead of wrapping round.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer, uint8_t colour) {
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const int32_t diagonal_x = Sign(dx);
  const int32_t diagonal_y = Sign(dy);
  const int32_t length_x = std::abs(dx);
  const int32_t length_y = std::abs(dy);

  int32_t major = length_y;  // equal lengths and single points walk along y
  int32_t minor = length_x;
  int32_t straight_x = 0;
  int32_t straight_y = diagonal_y;
  if (length_x > length_y) {
    major = length_x;
    minor = length_y;
    straight_x = diagonal_x;
    straight_y = 0;
  }

  int32_t error = major / 2;
  // A line is convex: with both end points on the screen every pixel is, and the walk can step
  // an address instead of testing each pixel. The pixels are the same either way.
  if (x1 >= 0 && x1 < kWidth && y1 >= 0 && y1 < kHeight && x2 >= 0 && x2 < kWidth && y2 >= 0 &&
      y2 < kHeight) {
    uint8_t* pixel = buffer + y1 * kWidth + x1;
    const int32_t straight_step = straight_y * kWidth + straight_x;
    const int32_t diagonal_step = diagonal_y * kWidth + diagonal_x;
    for (int32_t count = major + 1; count > 0; --count) {
      *pixel = colour;
      error += minor;
      if (error >= major) {
        error -= major;
        pixel += diagonal_step;
      } else {
        pixel += straight_step;
      }
    }
    return;
  }
  int32_t x = x1;
  int32_t y = y1;
  for (int32_t count = major + 1; count > 0; --count) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
      buffer[static_cast<std::size_t>(y * kWidth + x)] = colour;
    }
    error += minor;
    if (error >= major) {
      error -= major;
      x += diagonal_x;
      y += diagonal_y;
    } else {
      x += straight_x;
      y += straight_y;
    }
  }
}

}  // namespace logo
