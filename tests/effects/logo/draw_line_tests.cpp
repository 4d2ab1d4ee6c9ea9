#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "effects/logo/draw_line.h"

namespace logo {
namespace {

using Pixels = std::set<std::pair<int, int>>;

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
    const bool x_major = std::abs(dx) > std::abs(dy);
    const int major = x_major ? std::abs(dx) : std::abs(dy);
    const int minor = x_major ? std::abs(dy) : std::abs(dx);
    Pixels expected;
    for (int k = 0; k <= major; ++k) {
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
