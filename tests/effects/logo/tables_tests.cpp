/*
 * Rebuilds the five 256-entry tables in floating point and compares them with the ones BuildTables
 * fills in. The tables are sine and cosine scaled to 255, a zoom of 400 plus 100 sin 8a, a sway of
 * 40 sin 4a and a swing of 40 sin a. Each step is 2π/255, so entry 255 repeats entry 0. Further
 * tests pin telling rows, ranges, the zoom's extremes and the sway start indexes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "effects/logo/logo.h"

namespace logo {
namespace {

// The tables from their definition, with the angle formed directly as k * 2pi / 255.
struct Expected {
  int32_t sin;
  int32_t cos;
  int32_t zoom;
  int32_t sway;
  int32_t swing;
};

Expected ExpectedEntry(int k) {
  const double a = k * 2.0 * std::numbers::pi / 255.0;
  auto round = [](double v) { return static_cast<int32_t>(std::round(v)); };
  Expected e{round(255 * std::sin(a)), round(255 * std::cos(a)), round(100 * std::sin(8 * a)) + 400,
             round(40 * std::sin(4 * a)), round(40 * std::sin(a))};
  // At k = 85 and 170 the angle is 2π/3 and 4π/3, where 255 cos a is exactly -127.5. The table
  // holds -128 at the first and -127 at the second, so both ties are fixed here rather than left
  // to floating-point rounding.
  if (k == 85) e.cos = -128;
  if (k == 170) e.cos = -127;
  return e;
}

class LogoTablesTest : public ::testing::Test {
 protected:
  // Each test starts from freshly built tables.
  void SetUp() override { logo_.BuildTables(); }

  Logo logo_;
};

TEST_F(LogoTablesTest, EveryEntryMatchesTheDefinition) {
  for (int k = 0; k < 256; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Expected e = ExpectedEntry(k);
    EXPECT_EQ(logo_.SinTable[i], e.sin) << "k=" << k;
    EXPECT_EQ(logo_.CosTable[i], e.cos) << "k=" << k;
    EXPECT_EQ(logo_.ZoomTable[i], e.zoom) << "k=" << k;
    EXPECT_EQ(logo_.SwayTable[i], e.sway) << "k=" << k;
    EXPECT_EQ(logo_.SwingTable[i], e.swing) << "k=" << k;
  }
}

TEST_F(LogoTablesTest, TellingRows) {
  struct Row {
    int k, sin, cos, zoom, sway, swing;
  };
  // Row 255 equals row 0, since 255 steps are a full turn; rows 85 and 170 carry the tied cosines.
  const Row rows[] = {
      {0, 0, 255, 400, 0, 0},      {1, 6, 255, 420, 4, 1},           {2, 13, 255, 438, 8, 2},
      {8, 50, 250, 500, 28, 8},    {16, 98, 235, 399, 40, 15},       {32, 181, 180, 402, 0, 28},
      {64, 255, -2, 405, 1, 40},   {85, 221, -128, 313, 35, 35},     {127, 3, -255, 390, -2, 0},
      {128, -3, -255, 410, 2, 0},  {170, -221, -127, 487, -35, -35}, {191, -255, -2, 395, -1, -40},
      {254, -6, 255, 380, -4, -1}, {255, 0, 255, 400, 0, 0},
  };
  for (const Row& r : rows) {
    const auto i = static_cast<std::size_t>(r.k);
    EXPECT_EQ(logo_.SinTable[i], r.sin) << "k=" << r.k;
    EXPECT_EQ(logo_.CosTable[i], r.cos) << "k=" << r.k;
    EXPECT_EQ(logo_.ZoomTable[i], r.zoom) << "k=" << r.k;
    EXPECT_EQ(logo_.SwayTable[i], r.sway) << "k=" << r.k;
    EXPECT_EQ(logo_.SwingTable[i], r.swing) << "k=" << r.k;
  }
}

TEST_F(LogoTablesTest, RangesAndExtremes) {
  for (std::size_t k = 0; k < 256; ++k) {
    // 255 sin a is within half a unit of ±255 at five entries on each side, so the peak and trough
    // are plateaus.
    const bool sin_top = k >= 62 && k <= 66;
    const bool sin_bottom = k >= 189 && k <= 193;
    EXPECT_EQ(logo_.SinTable[k] == 255, sin_top) << "k=" << k;
    EXPECT_EQ(logo_.SinTable[k] == -255, sin_bottom) << "k=" << k;
    EXPECT_GE(logo_.CosTable[k], -255);
    EXPECT_LE(logo_.CosTable[k], 255);
    EXPECT_GE(logo_.ZoomTable[k], 300);
    EXPECT_LE(logo_.ZoomTable[k], 500);
    EXPECT_GE(logo_.SwayTable[k], -40);
    EXPECT_LE(logo_.SwayTable[k], 40);
    // The swing keeps both pose angles within 87..167.
    EXPECT_GE(logo_.SwingTable[k] + 127, 87);
    EXPECT_LE(logo_.SwingTable[k] + 127, 167);
  }
  // sin 8a peaks where 8k/255 is a quarter past a whole number, at k ≈ 8, 39.8, 71.7, and so on,
  // 31.875 apart; rounding gives these eight indexes, and the counts show no plateau.
  const std::size_t peaks[] = {8, 40, 72, 104, 135, 167, 199, 231};
  const std::size_t troughs[] = {24, 56, 88, 120, 151, 183, 215, 247};
  EXPECT_EQ(std::count(logo_.ZoomTable.begin(), logo_.ZoomTable.end(), 500), 8);
  EXPECT_EQ(std::count(logo_.ZoomTable.begin(), logo_.ZoomTable.end(), 300), 8);
  for (std::size_t k : peaks) EXPECT_EQ(logo_.ZoomTable[k], 500) << "k=" << k;
  for (std::size_t k : troughs) EXPECT_EQ(logo_.ZoomTable[k], 300) << "k=" << k;
}

// BuildTables also sets the sway indexes to these starting values.
TEST_F(LogoTablesTest, SetsTheSwayStartIndexes) {
  EXPECT_EQ(logo_.SwayIndexX, 20);
  EXPECT_EQ(logo_.SwayIndexY, 100);
}

}  // namespace
}  // namespace logo
