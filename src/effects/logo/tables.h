// The logo's lookup tables, filled once by FillTables; their values come from the only floating
// point of the intro.
// Every table is indexed by an 8-bit angle index k standing for k * AngleStep radians: one full
// turn is 255 steps, so entries 0 and 255 hold the same value.
//   FillTables(sin_table, cos_table, zoom_table, sway_table, swing_table);
#pragma once

#include <array>
#include <cstdint>

namespace logo {

constexpr int kTableSize = 256;
constexpr double kPi = 3.14159265358979323846;
constexpr double AngleStep = 2.0 * kPi / 255.0;

using TrigTable = std::array<int32_t, kTableSize>;  // 255 * sin or cos; 32 bits for the products
using ZoomTableType = std::array<int16_t, kTableSize>;  // viewing distance 300..500
using WaveTable = std::array<int8_t, kTableSize>;       // offsets -40..40

// sin_table[k] = round(255 sin a), cos_table[k] = round(255 cos a), zoom_table[k] =
// round(100 sin 8a) + 400, sway_table[k] = round(40 sin 4a), swing_table[k] = round(40 sin a),
// with a accumulated by AngleStep per entry and rounding halves away from zero.
void FillTables(TrigTable& sin_table, TrigTable& cos_table, ZoomTableType& zoom_table,
                WaveTable& sway_table, WaveTable& swing_table);

}  // namespace logo
