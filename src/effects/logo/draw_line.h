// The line rasterizer of the logo: an error-term walk from the first end point to the second,
// both included, every pixel tested against the 320 x 200 screen.
//   DrawLine(-10, 5, 10, 5, frame_buffer, 1);             // sets x = 0..10 of row 5
//   uint16_t* end = RasteriseLine(-10, 5, 10, 5, offsets);  // the same 11 pixels as offsets
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace logo {

constexpr int32_t kLineScreenWidth = 320;
constexpr int32_t kLineScreenHeight = 200;

// The walk: calls plot(offset) with y * 320 + x for every pixel of the line (x1, y1)-(x2, y2)
// that lies on the screen, from the first end point to the second. Off-screen pixels are skipped
// but still walked. A line and its reverse may differ where the exact line passes half-way
// between two pixels: the walk always starts at (x1, y1).
//
// It is the 16-bit walk for every line the logo draws (differences up to 578), run in 32 bits so
// that a line whose differences overflow 16 bits is still a straight line instead of wrapping.
template <typename Plot>
inline void WalkLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot&& plot) {
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const int32_t diagonal_x = (dx > 0) - (dx < 0);
  const int32_t diagonal_y = (dy > 0) - (dy < 0);
  const int32_t length_x = dx < 0 ? -dx : dx;
  const int32_t length_y = dy < 0 ? -dy : dy;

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
  // an offset instead of testing each pixel. The pixels are the same either way.
  if (x1 >= 0 && x1 < kLineScreenWidth && y1 >= 0 && y1 < kLineScreenHeight && x2 >= 0 &&
      x2 < kLineScreenWidth && y2 >= 0 && y2 < kLineScreenHeight) {
    int32_t offset = y1 * kLineScreenWidth + x1;
    const int32_t straight_step = straight_y * kLineScreenWidth + straight_x;
    const int32_t diagonal_step = diagonal_y * kLineScreenWidth + diagonal_x;
    for (int32_t count = major + 1; count > 0; --count) {
      plot(offset);
      error += minor;
      if (error >= major) {
        error -= major;
        offset += diagonal_step;
      } else {
        offset += straight_step;
      }
    }
    return;
  }
  int32_t x = x1;
  int32_t y = y1;
  for (int32_t count = major + 1; count > 0; --count) {
    if (x >= 0 && x < kLineScreenWidth && y >= 0 && y < kLineScreenHeight) {
      plot(y * kLineScreenWidth + x);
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

// Draws the line (x1, y1)-(x2, y2) in colour into buffer (320 x 200 bytes, row stride 320).
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer, uint8_t colour);

// Writes the offsets of the line's on-screen pixels, in drawing order, from out on; returns the
// end of what it wrote. At most max(|x2 - x1|, |y2 - y1|) + 1 offsets.
// LineReciprocal[L] = ceil(2^31 / L) for the major lengths of lines with both ends on the screen.
constexpr int kLineReciprocalShift = 31;
using LineReciprocalTable = std::array<uint32_t, kLineScreenWidth>;
constexpr LineReciprocalTable BuildLineReciprocals() {
  LineReciprocalTable table{};
  for (uint32_t length = 1; length < table.size(); ++length) {
    table[length] =
        static_cast<uint32_t>(((uint64_t{1} << kLineReciprocalShift) + length - 1) / length);
  }
  return table;
}
inline constexpr LineReciprocalTable LineReciprocal = BuildLineReciprocals();

// A line with both ends on the screen is computed from the walk's closed form instead:
// pixel k lies k steps along the major axis and floor((floor(L / 2) + k * S) / L) steps along
// the minor one, the quotient taken by a multiply with L's reciprocal. Its rounding error times
// the largest numerator (L / 2 + L * L, L <= 319) stays below 1 / L, so every quotient is the
// walk's; without a branch on the error term, slanted lines cost no mispredictions.
inline uint16_t* RasteriseLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* out) {
  if (!(x1 >= 0 && x1 < kLineScreenWidth && y1 >= 0 && y1 < kLineScreenHeight && x2 >= 0 &&
        x2 < kLineScreenWidth && y2 >= 0 && y2 < kLineScreenHeight)) {
    WalkLine(x1, y1, x2, y2, [&out](int32_t offset) { *out++ = static_cast<uint16_t>(offset); });
    return out;
  }
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const int32_t length_x = dx < 0 ? -dx : dx;
  const int32_t length_y = dy < 0 ? -dy : dy;
  const int32_t step_x = (dx > 0) - (dx < 0);
  const int32_t step_y = ((dy > 0) - (dy < 0)) * kLineScreenWidth;
  const bool x_major = length_x > length_y;  // equal lengths walk along y
  const int32_t major = x_major ? length_x : length_y;
  const uint32_t minor = static_cast<uint32_t>(x_major ? length_y : length_x);
  const int32_t major_step = x_major ? step_x : step_y;
  const int32_t minor_step = x_major ? step_y : step_x;
  const uint64_t reciprocal = LineReciprocal[static_cast<uint32_t>(major)];
  uint64_t numerator = static_cast<uint64_t>(major / 2) * reciprocal;
  const uint64_t increment = minor * reciprocal;
  int32_t along = y1 * kLineScreenWidth + x1;
  for (int32_t k = 0; k <= major; ++k) {
    const auto across = static_cast<int32_t>(numerator >> kLineReciprocalShift);
    *out++ = static_cast<uint16_t>(along + across * minor_step);
    along += major_step;
    numerator += increment;
  }
  return out;
}

// Sets the pixels at the given offsets to colour, in order.
void ScatterPixels(const uint16_t* offsets, std::size_t count, uint8_t* buffer, uint8_t colour);

}  // namespace logo
