/*
 * Checks the logo's fixed-point helpers against worked values: 16-bit wrapping of products,
 * division truncating toward zero, and a division by reciprocal that must equal the truncating one
 * over its whole range.
 */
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
  // 180 * 141 = 25380 and 25380 / -402 = -63.1, which truncates to -63 where flooring would give
  // -64.
  EXPECT_EQ(DivTrunc(Low16(180 * 141), -402), -63);  // not -64
  EXPECT_EQ(DivTrunc(Low16(180 * -141), -402), 63);
  EXPECT_EQ(DivTrunc(-7, 2), -3);
  EXPECT_EQ(Low16(180 * 181), 32580);
  // 180 * 183 = 32940 and 32940 - 65536 = -32596.
  EXPECT_EQ(Low16(180 * 183), -32596);  // a register keeps only 16 bits
  EXPECT_EQ(Low16(70000), 4464);
}

// The reciprocal stands in for the division at every 16-bit dividend and every divisor of either
// sign below 1,024 in magnitude, which holds the logo's -680..-121; beyond, the division itself.
TEST(LogoFixedPoint, DivisionByReciprocalEqualsTheTruncatingDivision) {
  // Every non-zero divisor in the reciprocal range against every 16-bit dividend; FAIL ends the
  // test at the first mismatch.
  for (int32_t divisor = -(kDivisorReciprocalCount - 1); divisor < kDivisorReciprocalCount;
       ++divisor) {
    if (divisor == 0) continue;
    const auto d = static_cast<int16_t>(divisor);
    for (int32_t dividend = INT16_MIN; dividend <= INT16_MAX; ++dividend) {
      const auto n = static_cast<int16_t>(dividend);
      if (DivTruncFast(n, d) != DivTrunc(n, d)) {
        FAIL() << n << " / " << d << ": " << DivTruncFast(n, d) << " instead of " << DivTrunc(n, d);
      }
    }
  }
  struct Case {
    int16_t dividend, divisor, expected;
  };
  // 32767 / 1024 = 31.99 truncates to 31; -32768 / -1 is expected to wrap to -32768.
  const Case beyond[] = {{32767, 1024, 31},      {-32768, -1024, 32},     {32767, -32768, 0},
                         {-32768, -32768, 1},    {-32768, 1, -32768},     {-32768, -1, -32768},
                         {180 * 141, -402, -63}, {-(180 * 141), -402, 63}};
  for (const Case& c : beyond) {
    EXPECT_EQ(DivTruncFast(c.dividend, c.divisor), c.expected) << c.dividend << " / " << c.divisor;
  }
}

}  // namespace
}  // namespace logo
