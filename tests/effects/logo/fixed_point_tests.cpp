#include <gtest/gtest.h>

#include "effects/logo/fixed_point.h"

namespace logo {
namespace {

TEST(LogoFixedPoint, ShiftedProductRoundsTowardsMinusInfinity) {
  struct Case {
    int32_t t;
    int16_t c;
    int32_t expected;
  };
  const Case cases[] = {
      {255, 100, 99},      {255, -100, -100},     {255, 1, 0},   {255, -1, -1},
      {-255, 1, -1},       {-255, -1, 0},         {256, -7, -7}, {-128, 70, -35},
      {255, 32767, 32639}, {255, -32768, -32640},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m(c.t, c.c), c.expected) << c.t << " * " << c.c;
  }
}

TEST(LogoFixedPoint, SixteenBitProductAndTruncatingDivision) {
  EXPECT_EQ(DivTrunc(Low16(180 * 141), -402), -63);  // not -64
  EXPECT_EQ(DivTrunc(Low16(180 * -141), -402), 63);
  EXPECT_EQ(DivTrunc(-7, 2), -3);
  EXPECT_EQ(Low16(180 * 181), 32580);
  EXPECT_EQ(Low16(180 * 183), -32596);  // a register keeps only 16 bits
  EXPECT_EQ(Low16(70000), 4464);
}

}  // namespace
}  // namespace logo
