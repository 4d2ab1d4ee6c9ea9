#include "effects/logo/tables.h"

namespace logo {

namespace {

// The tables are worked out by the compiler, so the program itself carries no floating point
// and needs no maths coprocessor. Its own sine gives the library's values to within 2e-15,
// which no rounding below meets except at the exact halves fixed at the end.

// Nearest integer, halves away from zero.
constexpr long Round(double value) {
  long whole = static_cast<long>(value);
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

constexpr double Sine(double x) {
  while (x > kPi) x -= 2.0 * kPi;
  while (x < -kPi) x += 2.0 * kPi;
  // Into -pi/2..pi/2, where the series converges fast.
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n < 14; ++n) {
    term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

constexpr double Cosine(double x) { return Sine(x + kPi / 2); }

struct Tables {
  TrigTable sin_table{};
  TrigTable cos_table{};
  ZoomTableType zoom_table{};
  WaveTable sway_table{};
  WaveTable swing_table{};
};

constexpr Tables Build() {
  Tables t;
  double a = 0.0;
  for (int k = 0; k < kTableSize; ++k) {
    const auto i = static_cast<std::size_t>(k);
    t.sin_table[i] = static_cast<int32_t>(Round(255.0 * Sine(a)));
    t.cos_table[i] = static_cast<int32_t>(Round(255.0 * Cosine(a)));
    t.zoom_table[i] = static_cast<int16_t>(Round(100.0 * Sine(8.0 * a)) + 400);
    t.sway_table[i] = static_cast<int8_t>(Round(40.0 * Sine(4.0 * a)));
    t.swing_table[i] = static_cast<int8_t>(Round(40.0 * Sine(a)));
    a += AngleStep;
  }
  // 255 cos a is exactly -127.5 at 2pi/3 and 4pi/3; the doubles land on either side of the half,
  // so both entries are fixed here.
  t.cos_table[85] = -128;
  t.cos_table[170] = -127;
  return t;
}

constexpr Tables kTables = Build();

}  // namespace

void FillTables(TrigTable& sin_table, TrigTable& cos_table, ZoomTableType& zoom_table,
                WaveTable& sway_table, WaveTable& swing_table) {
  sin_table = kTables.sin_table;
  cos_table = kTables.cos_table;
  zoom_table = kTables.zoom_table;
  sway_table = kTables.sway_table;
  swing_table = kTables.swing_table;
}

}  // namespace logo
