/*
 * Checks the logo drawing's segments: both ends on the grid, none of zero length, fixed totals by
 * kind, and no two collinear segments sharing more than a point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "effects/logo/logo_lines.h"

namespace logo {
namespace {

enum class Kind { kHorizontal, kVertical, kSlanted };

// Horizontal is tested first, so a zero-length segment would count as horizontal.
Kind KindOf(const LogoLine& l) {
  if (l.y1 == l.y2) return Kind::kHorizontal;
  if (l.x1 == l.x2) return Kind::kVertical;
  return Kind::kSlanted;
}

bool OnGrid(int16_t x, int16_t y) { return x >= 0 && x <= kGridMaxX && y >= 0 && y <= kGridMaxY; }

TEST(LogoDrawing, SegmentsLieOnTheGridWithLength) {
  const LogoLineArray& lines = LogoDrawing();
  int counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LogoLine& l = lines[i];
    EXPECT_TRUE(OnGrid(l.x1, l.y1) && OnGrid(l.x2, l.y2)) << "line " << i + 1;
    EXPECT_FALSE(l.x1 == l.x2 && l.y1 == l.y2) << "line " << i + 1 << " has no length";
    ++counts[static_cast<int>(KindOf(l))];
  }
  EXPECT_EQ(lines.size(), 158u);
  EXPECT_EQ(counts[static_cast<int>(Kind::kHorizontal)], 56);
  EXPECT_EQ(counts[static_cast<int>(Kind::kVertical)], 70);
  EXPECT_EQ(counts[static_cast<int>(Kind::kSlanted)], 32);
}

// Every segment draws something of its own: no two segments share a stretch of line.
TEST(LogoDrawing, NoSegmentOverlapsAnother) {
  const LogoLineArray& lines = LogoDrawing();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const LogoLine& a = lines[i];
      const LogoLine& b = lines[j];
      const int ax = a.x2 - a.x1;
      const int ay = a.y2 - a.y1;
      auto cross = [&](int x, int y) { return ax * (y - a.y1) - ay * (x - a.x1); };
      // cross is zero where a point lies on a's line; both of b's ends on it make the two segments
      // collinear.
      if (cross(b.x1, b.y1) != 0 || cross(b.x2, b.y2) != 0) continue;  // not on one line
      // Collinear: compare the intervals along a's direction.
      auto along = [&](int x, int y) { return ax * (x - a.x1) + ay * (y - a.y1); };
      const int a_lo = 0;
      const int a_hi = ax * ax + ay * ay;
      const int b_lo = std::min(along(b.x1, b.y1), along(b.x2, b.y2));
      const int b_hi = std::max(along(b.x1, b.y1), along(b.x2, b.y2));
      // Segments that only touch pass: a (0, 0)-(2, 0) and b (2, 0)-(5, 0) give a_hi = 4 and b_lo
      // = 4, and min(4, 10) ≤ max(0, 4).
      EXPECT_LE(std::min(a_hi, b_hi), std::max(a_lo, b_lo))
          << "lines " << i + 1 << " and " << j + 1 << " overlap";
    }
  }
}

}  // namespace
}  // namespace logo
