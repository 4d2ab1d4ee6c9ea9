// The logo's drawing: 158 segments on a 24 x 19 grid (x 0..23, y 0..18, y growing downwards)
// that spell VELMORA in outline capitals, VEL over MORA. The letters are kept as outline paths
// in logo_lines.cpp and turned into segments at compile time.
//   const LogoLine& first = LogoDrawing()[0];   // grid coordinates
#pragma once

#include <array>
#include <cstdint>

namespace logo {

constexpr int kLogoLineCount = 158;
constexpr int16_t kGridMaxX = 23;
constexpr int16_t kGridMaxY = 18;

// One segment: first end point (x1, y1), second end point (x2, y2).
struct LogoLine {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  friend bool operator==(const LogoLine&, const LogoLine&) = default;
};

using LogoLineArray = std::array<LogoLine, kLogoLineCount>;

// The drawing in grid coordinates, in drawing order.
const LogoLineArray& LogoDrawing();

}  // namespace logo
