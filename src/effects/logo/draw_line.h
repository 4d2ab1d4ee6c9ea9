// The line rasterizer of the logo: an error-term walk from the first end point to the second,
// both included, every pixel tested against the 320 x 200 screen.
//   DrawLine(-10, 5, 10, 5, frame_buffer, 1);             // sets x = 0..10 of row 5
//   uint16_t* end = RasteriseLine(-10, 5, 10, 5, offsets);  // the same 11 pixels as offsets
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/vector_unit.h"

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

// LineReciprocal[L] = ceil(2^31 / L) for the major lengths of lines with both ends on the screen.
// For a numerator N it gives floor(N / L) while N times the reciprocal's rounding error stays
// below 1: N * (L - 1) < 2^31, far above the 8 * L it is used for.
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

// Eight pixels of a line side by side: their offsets, 16 bits wide and unsigned (every offset on
// the screen is below 2^16, so sums that wrap in a lane still end on the right offset), and their
// remainders, small and signed, whose comparisons give the masks.
constexpr int kRasterLanes = 8;
using RasterOffsets = uint16_t __attribute__((vector_size(2 * kRasterLanes)));
using RasterCounts = int16_t __attribute__((vector_size(2 * kRasterLanes)));
constexpr int kRasterSlack = kRasterLanes - 1;
// Without a vector unit the plain walk is far cheaper than eight lanes spelled out one by one.
inline constexpr bool kRasterInLanes = display::kVectorUnit;

// Writes the offsets of the line's on-screen pixels, in drawing order, from out on; returns the
// end of what it wrote. At most max(|x2 - x1|, |y2 - y1|) + 1 offsets, but the eight-wide
// stores may also write up to kRasterSlack scratch entries after the returned end.
//
// A line with both ends on the screen is computed from the walk's closed form instead: pixel k
// lies k steps along the major axis and floor((floor(L / 2) + k * S) / L) steps along the minor
// one. Eight lanes hold pixels k..k+7, each with its remainder (floor(L / 2) + k * S) mod L; the
// next eight are 8 * S = q * L + r further on, so each lane adds q minor steps and r to its
// remainder, plus one more minor step where the remainder reaches L. The walk's branch on the
// error term becomes a mask, and most of the logo's lines take one or two blocks.
[[gnu::always_inline]] inline uint16_t* RasteriseLine(int16_t x1, int16_t y1, int16_t x2,
                                                      int16_t y2, uint16_t* out) {
  if (!kRasterInLanes || !(x1 >= 0 && x1 < kLineScreenWidth && y1 >= 0 && y1 < kLineScreenHeight &&
                           x2 >= 0 && x2 < kLineScreenWidth && y2 >= 0 && y2 < kLineScreenHeight)) {
    WalkLine(x1, y1, x2, y2, [&out](int32_t offset) { *out++ = static_cast<uint16_t>(offset); });
    return out;
  }
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const int32_t length_x = dx < 0 ? -dx : dx;
  const int32_t length_y = dy < 0 ? -dy : dy;
  const int32_t step_x = (dx > 0) - (dx < 0);
  const int32_t step_y = ((dy > 0) - (dy < 0)) * kLineScreenWidth;
  // Equal lengths walk along y. The axes are chosen with a mask: the logo's lines turn from
  // mostly across to mostly down too irregularly for a branch.
  const int32_t x_major = -static_cast<int32_t>(length_x > length_y);
  const int32_t major = length_y ^ ((length_x ^ length_y) & x_major);
  const int32_t minor = length_x ^ length_y ^ major;
  const int32_t major_step = step_y ^ ((step_x ^ step_y) & x_major);
  const int32_t minor_step = step_x ^ step_y ^ major_step;
  // A scalar in a vector expression stands for every lane (no helper returns a vector: under
  // -m16 that would be a function with an ABI of its own).
  const RasterCounts zero{};
  const auto major_16 = static_cast<int16_t>(major);
  const auto minor_step_16 = static_cast<uint16_t>(minor_step);

  // Pixels 0..7: their remainders start below 8 * L, so three halving steps divide them by L.
  const RasterCounts lane = {0, 1, 2, 3, 4, 5, 6, 7};
  RasterCounts remainder = static_cast<int16_t>(major / 2) + lane * static_cast<int16_t>(minor);
  RasterOffsets offset =
      static_cast<uint16_t>(y1 * kLineScreenWidth + x1) +
      reinterpret_cast<const RasterOffsets&>(lane) * static_cast<uint16_t>(major_step);
  const RasterCounts length = zero + major_16;
  const RasterOffsets minor_lanes = reinterpret_cast<const RasterOffsets&>(zero) + minor_step_16;
  RasterCounts over = remainder >= (length << 2);
  remainder -= over & (length << 2);
  offset += reinterpret_cast<const RasterOffsets&>(over) & (minor_lanes << 2);
  over = remainder >= (length << 1);
  remainder -= over & (length << 1);
  offset += reinterpret_cast<const RasterOffsets&>(over) & (minor_lanes << 1);
  over = remainder >= length;
  remainder -= over & length;
  offset += reinterpret_cast<const RasterOffsets&>(over) & minor_lanes;
  std::memcpy(out, &offset, sizeof offset);
  uint16_t* const end = out + major + 1;
  if (major < kRasterLanes) return end;

  const uint32_t block = kRasterLanes * static_cast<uint32_t>(minor);
  const auto block_quotient = static_cast<int32_t>(
      (uint64_t{block} * LineReciprocal[static_cast<uint32_t>(major)]) >> kLineReciprocalShift);
  const RasterCounts block_remainder =
      zero + static_cast<int16_t>(static_cast<int32_t>(block) - block_quotient * major);
  const auto block_step =
      static_cast<uint16_t>(kRasterLanes * major_step + block_quotient * minor_step);
  for (out += kRasterLanes; out < end; out += kRasterLanes) {
    remainder += block_remainder;
    offset += block_step;
    over = remainder >= length;
    remainder -= over & length;
    offset += reinterpret_cast<const RasterOffsets&>(over) & minor_lanes;
    std::memcpy(out, &offset, sizeof offset);
  }
  return end;
}

// Eight lines side by side, line i in lane i: every lane takes the walk's steps, its error term
// and its choice of step held in the lane. Block k (eight offsets) holds pixel k of every line,
// or a line's last pixel again once it has no more, so 8 * (longest major length + 1) offsets
// are written from out on; returns their end. Returns null, having written nothing, when an end
// point lies off the screen or the offsets would not fit in room. Lanes spare most of the set-up
// a line costs on its own, at the price of the repeated pixels.
[[gnu::always_inline]] inline uint16_t* RasteriseEightLines(const int16_t* x1s, const int16_t* y1s,
                                                            const int16_t* x2s, const int16_t* y2s,
                                                            uint16_t* out, std::ptrdiff_t room) {
  RasterCounts x1, y1, x2, y2;
  std::memcpy(&x1, x1s, sizeof x1);
  std::memcpy(&y1, y1s, sizeof y1);
  std::memcpy(&x2, x2s, sizeof x2);
  std::memcpy(&y2, y2s, sizeof y2);
  const RasterCounts zero{};
  const RasterCounts off_screen = (x1 < zero) | (x1 >= static_cast<int16_t>(kLineScreenWidth)) |
                                  (y1 < zero) | (y1 >= static_cast<int16_t>(kLineScreenHeight)) |
                                  (x2 < zero) | (x2 >= static_cast<int16_t>(kLineScreenWidth)) |
                                  (y2 < zero) | (y2 >= static_cast<int16_t>(kLineScreenHeight));
  uint64_t off_lanes[2];
  std::memcpy(off_lanes, &off_screen, sizeof off_lanes);
  if ((off_lanes[0] | off_lanes[1]) != 0) return nullptr;
  const RasterCounts dx = x2 - x1;
  const RasterCounts dy = y2 - y1;
  const RasterCounts negative_x = dx < zero;
  const RasterCounts negative_y = dy < zero;
  const RasterCounts length_x = (dx ^ negative_x) - negative_x;
  const RasterCounts length_y = (dy ^ negative_y) - negative_y;
  // -1, 0 or 1: the masks are -1 where true.
  const RasterCounts step_x = negative_x - (dx > zero);
  const RasterCounts step_y = (negative_y - (dy > zero)) * static_cast<int16_t>(kLineScreenWidth);
  // Equal lengths walk along y, as in WalkLine.
  const RasterCounts x_major = length_x > length_y;
  const RasterCounts major = length_y ^ ((length_x ^ length_y) & x_major);
  const RasterCounts minor = length_x ^ length_y ^ major;
  const auto major_step = reinterpret_cast<RasterOffsets>(step_y ^ ((step_x ^ step_y) & x_major));
  const auto minor_step = reinterpret_cast<RasterOffsets>(step_x ^ step_y) ^ major_step;
  RasterOffsets offset =
      reinterpret_cast<RasterOffsets>(y1) * static_cast<uint16_t>(kLineScreenWidth) +
      reinterpret_cast<RasterOffsets>(x1);
  RasterCounts error = major >> 1;
  int16_t majors[kRasterLanes];
  std::memcpy(majors, &major, sizeof majors);
  int16_t longest = 0;
  for (const int16_t m : majors) longest = m > longest ? m : longest;
  if (kRasterLanes * (longest + 1) > room) return nullptr;
  RasterCounts taken = zero;
  const RasterCounts one = zero + static_cast<int16_t>(1);
  for (int16_t k = 0;; ++k) {
    std::memcpy(out, &offset, sizeof offset);
    out += kRasterLanes;
    if (k == longest) return out;
    error += minor;
    const RasterCounts over = error >= major;
    error -= over & major;
    // A lane whose line is done keeps its last pixel.
    const RasterCounts going = taken < major;
    taken += one;
    offset += (major_step + (reinterpret_cast<const RasterOffsets&>(over) & minor_step)) &
              reinterpret_cast<const RasterOffsets&>(going);
  }
}

// Sets the pixels at the given offsets to colour, in order.
void ScatterPixels(const uint16_t* offsets, std::size_t count, uint8_t* buffer, uint8_t colour);

}  // namespace logo
