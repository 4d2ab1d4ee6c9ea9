/*
 * Tests the logo's line rasterisers on a 320 by 200 byte picture. DrawLine is checked against
 * hand-worked cases and against a closed form of its stepping on random lines. RasteriseLine must
 * give WalkLine's pixel offsets in the same order, for every on-screen line shape and for lines
 * that leave the screen. RasteriseEightLines must lay eight such walks side by side, block by
 * block, and return null for an end off the screen or too little room.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "effects/logo/draw_line.h"

namespace logo {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Draws one line in colour 7 on a blank picture and returns the pixels it set as (x, y) pairs; any
// byte other than 0 or 7 fails, and the set drops order and repeats.
Pixels DrawAlone(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  std::vector<uint8_t> buffer(320 * 200);
  DrawLine(x1, y1, x2, y2, buffer.data(), 7);
  Pixels set;
  for (std::size_t p = 0; p < buffer.size(); ++p) {
    EXPECT_TRUE(buffer[p] == 0 || buffer[p] == 7);
    if (buffer[p] != 0) set.insert({static_cast<int>(p % 320), static_cast<int>(p / 320)});
  }
  return set;
}

// Pixels x = from_x..to_x inclusive on row y, so Row(0, 0, 3) is four pixels.
Pixels Row(int y, int from_x, int to_x) {
  Pixels set;
  for (int x = from_x; x <= to_x; ++x) set.insert({x, y});
  return set;
}

TEST(LogoDrawLine, Cases) {
  struct Case {
    const char* what;
    int16_t x1, y1, x2, y2;
    Pixels expected;
  };
  // The ties are not symmetric: from (0, 0) to (2, 1) the middle pixel steps up to (1, 1), while
  // the reverse gives (1, 0). Clipped lines keep only their on-screen pixels, and the last case's
  // x difference of 65535 does not fit 16 bits.
  const Case cases[] = {
      {"single point", 5, 5, 5, 5, {{5, 5}}},
      {"horizontal", 0, 0, 3, 0, Row(0, 0, 3)},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"half-way tie", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {"its reverse", 2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
      {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"its reverse", 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {"steep", 0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
      {"clipped at x < 0", -10, 5, 10, 5, Row(5, 0, 10)},
      {"clipped at x = 320", 319, 0, 320, 0, {{319, 0}}},
      {"bottom right corner",
       330,
       210,
       310,
       190,
       {{319, 199},
        {318, 198},
        {317, 197},
        {316, 196},
        {315, 195},
        {314, 194},
        {313, 193},
        {312, 192},
        {311, 191},
        {310, 190}}},
      {"row 200", 0, 200, 319, 200, {}},
      {"column 320", 320, 0, 320, 199, {}},
      {"wholly off screen", -50, -40, -1, -3, {}},
      {"above the screen", 0, -362, 335, -150, {}},
      {"16-bit overflow of the differences", -32768, 10, 32767, 10, Row(10, 0, 319)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawAlone(c.x1, c.y1, c.x2, c.y2), c.expected) << c.what;
  }
}

// Pixel k of a line lies k steps along the major axis and floor((floor(L/2) + k S) / L) steps
// along the minor one, both in the direction of their sign.
TEST(LogoDrawLine, MatchesTheClosedForm) {
  // A fixed seed repeats the same 500 lines on every run; ends range over -20..339 by -20..219, so
  // many lines cross an edge.
  std::srand(1);
  for (int n = 0; n < 500; ++n) {
    const auto x1 = static_cast<int16_t>(std::rand() % 360 - 20);
    const auto y1 = static_cast<int16_t>(std::rand() % 240 - 20);
    const auto x2 = static_cast<int16_t>(std::rand() % 360 - 20);
    const auto y2 = static_cast<int16_t>(std::rand() % 240 - 20);
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    // On a tie of |dx| and |dy| the y axis is major; for such diagonals minor equals major, so
    // along is k either way.
    const bool x_major = std::abs(dx) > std::abs(dy);
    const int major = x_major ? std::abs(dx) : std::abs(dy);
    const int minor = x_major ? std::abs(dy) : std::abs(dx);
    Pixels expected;
    for (int k = 0; k <= major; ++k) {
      // For the shallow case, major 4 and minor 1, k = 0..4 gives (2 + k) / 4 = 0, 0, 1, 1, 1. A
      // zero-length line is the single pixel at its start.
      const int along = major == 0 ? 0 : (major / 2 + k * minor) / major;
      const int x = x1 + sx * (x_major ? k : along);
      const int y = y1 + sy * (x_major ? along : k);
      if (x >= 0 && x < 320 && y >= 0 && y < 200) expected.insert({x, y});
    }
    ASSERT_EQ(DrawAlone(x1, y1, x2, y2), expected)
        << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
  }
}

}  // namespace
}  // namespace logo

namespace logo {
namespace {

// Collects WalkLine's offsets in the order it visits them, each cut to 16 bits.
std::vector<uint16_t> Walked(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  std::vector<uint16_t> offsets;
  WalkLine(x1, y1, x2, y2,
           [&](int32_t offset) { offsets.push_back(static_cast<uint16_t>(offset)); });
  return offsets;
}

// Gives RasteriseLine 700 slots and cuts the vector to the count written, which the returned end
// pointer gives.
std::vector<uint16_t> Rasterised(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  std::vector<uint16_t> offsets(700);
  offsets.resize(
      static_cast<size_t>(RasteriseLine(x1, y1, x2, y2, offsets.data()) - offsets.data()));
  return offsets;
}

// Every line with both ends on the screen, up to a shift (which moves every pixel alike): each
// difference in x and y, walked from the corner that keeps it on the screen. The closed form
// must give the walk's pixels in the walk's order.
TEST(RasteriseLineTest, ClosedFormEqualsTheWalkForEveryOnScreenLine) {
  // A negative difference starts at the far edge, 319 or 199, so both ends stay on the screen; 639
  // by 399 shapes in all.
  for (int16_t dx = -319; dx <= 319; ++dx) {
    for (int16_t dy = -199; dy <= 199; ++dy) {
      const int16_t x1 = dx >= 0 ? 0 : 319;
      const int16_t y1 = dy >= 0 ? 0 : 199;
      const auto x2 = static_cast<int16_t>(x1 + dx);
      const auto y2 = static_cast<int16_t>(y1 + dy);
      ASSERT_EQ(Rasterised(x1, y1, x2, y2), Walked(x1, y1, x2, y2))
          << "(" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ")";
    }
  }
}

TEST(RasteriseLineTest, LinesLeavingTheScreenKeepOnlyTheirOnScreenPixels) {
  struct Case {
    int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {{-10, 5, 10, 5},      {319, 0, 320, 0},      {0, 200, 5, 200},
                        {-50, -30, 400, 260}, {160, -362, 200, 216}, {335, 10, -1, 150}};
  for (const Case& c : cases) {
    EXPECT_EQ(Rasterised(c.x1, c.y1, c.x2, c.y2), Walked(c.x1, c.y1, c.x2, c.y2))
        << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
  }
  // From x = -10 to 10 on row 5, only x = 0..10 is on screen: 11 pixels.
  EXPECT_EQ(Rasterised(-10, 5, 10, 5).size(), 11u);
  EXPECT_TRUE(Rasterised(0, 200, 5, 200).empty());
}

// Eight lines at a time, every line with both ends on the screen as above, eight consecutive
// ones side by side (so lengths differ within a group): lane i holds line i's walk, then its
// last pixel again up to the longest of the eight.
TEST(RasteriseEightLinesTest, EachLaneIsItsLinesWalkThenItsLastPixelAgain) {
  struct Group {
    std::array<int16_t, 8> x1, y1, x2, y2;
  } group{};
  int lanes = 0;
  // Room for 321 blocks of eight, one more than the longest on-screen line of 320 pixels.
  std::vector<uint16_t> offsets(8 * 321);
  auto check = [&] {
    uint16_t* end =
        RasteriseEightLines(group.x1.data(), group.y1.data(), group.x2.data(), group.y2.data(),
                            offsets.data(), static_cast<std::ptrdiff_t>(offsets.size()));
    ASSERT_NE(end, nullptr);
    // Block k holds pixel k of every lane, lane i at offset 8k + i.
    const auto blocks = static_cast<size_t>(end - offsets.data()) / 8;
    size_t longest = 0;
    for (size_t lane = 0; lane < 8; ++lane) {
      const std::vector<uint16_t> walk =
          Walked(group.x1[lane], group.y1[lane], group.x2[lane], group.y2[lane]);
      longest = std::max(longest, walk.size());
      for (size_t k = 0; k < blocks; ++k) {
        // Past the end of a shorter lane's walk, k is held at its last pixel.
        ASSERT_EQ(offsets[8 * k + lane], walk[std::min(k, walk.size() - 1)])
            << "(" << group.x1[lane] << ", " << group.y1[lane] << ")-(" << group.x2[lane] << ", "
            << group.y2[lane] << ") pixel " << k;
      }
    }
    ASSERT_EQ(blocks, longest);
  };
  for (int16_t dx = -319; dx <= 319; ++dx) {
    for (int16_t dy = -199; dy <= 199; ++dy) {
      // Consecutive lines of the sweep fill lanes 0 to 7 in turn, and a group is checked each time
      // lane 7 is filled.
      const auto lane = static_cast<size_t>(lanes++ % 8);
      group.x1[lane] = dx >= 0 ? 0 : 319;
      group.y1[lane] = dy >= 0 ? 0 : 199;
      group.x2[lane] = static_cast<int16_t>(group.x1[lane] + dx);
      group.y2[lane] = static_cast<int16_t>(group.y1[lane] + dy);
      if (lane == 7) check();
    }
  }
}

TEST(RasteriseEightLinesTest, WritesNothingWithAnEndOffTheScreenOrTooLittleRoom) {
  std::array<int16_t, 8> x1{}, y1{}, x2{}, y2{};
  // All eight lines run from (0, 0) to (10, 0): 11 pixels each, 88 offsets.
  x2.fill(10);  // the longest line: 11 pixels, 88 offsets
  std::vector<uint16_t> offsets(88, 7);
  // One slot short: null, and the buffer keeps its 7s.
  EXPECT_EQ(RasteriseEightLines(x1.data(), y1.data(), x2.data(), y2.data(), offsets.data(), 87),
            nullptr);
  EXPECT_EQ(offsets, std::vector<uint16_t>(88, 7));
  for (const int16_t off : {int16_t{-1}, int16_t{320}}) {
    x2[5] = off;
    EXPECT_EQ(RasteriseEightLines(x1.data(), y1.data(), x2.data(), y2.data(), offsets.data(), 88),
              nullptr);
  }
  x2[5] = 10;
  y1[3] = 200;
  EXPECT_EQ(RasteriseEightLines(x1.data(), y1.data(), x2.data(), y2.data(), offsets.data(), 88),
            nullptr);
  y1[3] = 0;
  // Back on screen with exactly 88 slots, the end pointer is the buffer's end.
  EXPECT_EQ(RasteriseEightLines(x1.data(), y1.data(), x2.data(), y2.data(), offsets.data(), 88),
            offsets.data() + 88);
}

}  // namespace
}  // namespace logo
