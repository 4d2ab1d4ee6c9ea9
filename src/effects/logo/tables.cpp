#include "effects/logo/tables.h"

#include <cmath>

namespace logo {

namespace {

// Nearest integer, halves away from zero.
long Round(double value) { return std::lround(value); }

}  // namespace

void FillTables(TrigTable& sin_table, TrigTable& cos_table, ZoomTableType& zoom_table,
                WaveTable& sway_table, WaveTable& swing_table) {
  double a = 0.0;
  for (int k = 0; k < kTableSize; ++k) {
    const auto i = static_cast<std::size_t>(k);
    sin_table[i] = static_cast<int32_t>(Round(255.0 * std::sin(a)));
    cos_table[i] = static_cast<int32_t>(Round(255.0 * std::cos(a)));
    zoom_table[i] = static_cast<int16_t>(Round(100.0 * std::sin(8.0 * a)) + 400);
    sway_table[i] = static_cast<int8_t>(Round(40.0 * std::sin(4.0 * a)));
    swing_table[i] = static_cast<int8_t>(Round(40.0 * std::sin(a)));
    a += AngleStep;
  }
  // 255 cos a is exactly -127.5 at 2pi/3 and 4pi/3; the doubles land on either side of the half,
  // so both entries are fixed here.
  cos_table[85] = -128;
  cos_table[170] = -127;
}

}  // namespace logo
