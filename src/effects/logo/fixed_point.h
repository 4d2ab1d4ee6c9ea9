// Fixed-point helpers of the logo: sine and cosine entries are scaled by 255, coordinates are
// plain signed 16-bit values, and every intermediate result is kept in a 16-bit register.
//   int16_t y1 = Low16(m(cos_tilt, y) - m(sin_tilt, z));
//   int16_t sx = DivTrunc(Low16(180 * x3), d);
#pragma once

#include <array>
#include <cstdint>

namespace logo {

// floor(t * c / 256): the 32-bit product shifted right by 8 with its sign kept (sar), so a
// negative product rounds towards minus infinity: m(255, 100) = 99 but m(255, -100) = -100.
constexpr int32_t m(int32_t t, int16_t c) { return (t * c) >> 8; }

// The low 16 bits of a value, read back as signed: what a 16-bit register keeps of a sum or a
// product (imul with a 16-bit result).
constexpr int16_t Low16(int32_t value) { return static_cast<int16_t>(value); }

// The quotient of a signed 16-bit division (cwd / idiv), truncated towards zero:
// 180 * 141 / -402 is -63, not -64.
constexpr int16_t DivTrunc(int16_t dividend, int16_t divisor) {
  return static_cast<int16_t>(dividend / divisor);
}

// DivisorReciprocal[v] = ceil(2^26 / v) for divisor magnitudes v = 1..1023 (entry 0 unused).
// For a dividend magnitude N it gives floor(N / v) while N times the reciprocal's rounding error
// stays below 1: N * (v - 1) < 2^26 holds for every 16-bit N (at most 32,768) and v < 1024.
constexpr int kDivisorReciprocalShift = 26;
constexpr int kDivisorReciprocalCount = 1024;
using DivisorReciprocalTable = std::array<uint32_t, kDivisorReciprocalCount>;
constexpr DivisorReciprocalTable BuildDivisorReciprocals() {
  DivisorReciprocalTable table{};
  for (uint32_t v = 1; v < table.size(); ++v) {
    table[v] = static_cast<uint32_t>(((uint64_t{1} << kDivisorReciprocalShift) + v - 1) / v);
  }
  return table;
}
inline constexpr DivisorReciprocalTable DivisorReciprocal = BuildDivisorReciprocals();

// dividend / divisor, truncated towards zero, by a multiply, for 0 < divisor < 1024: a negative
// product is shifted with 2^26 - 1 added, which turns the shift's floor into the truncation.
inline int32_t DivTruncByReciprocal(int32_t dividend, uint32_t divisor) {
  const int64_t round_up = (dividend >> 31) & ((int32_t{1} << kDivisorReciprocalShift) - 1);
  return static_cast<int32_t>((int64_t{dividend} * DivisorReciprocal[divisor] + round_up) >>
                              kDivisorReciprocalShift);
}

// DivTrunc by a multiply: the same quotient for every dividend and every divisor with
// 0 < |divisor| < 1024 (the logo's lie between -680 and -121), the division itself otherwise.
inline int16_t DivTruncFast(int16_t dividend, int16_t divisor) {
#if defined(__i386__)
  // On a 386 (the DOS program) the signed 16-bit division itself, one instruction, truncates
  // the same way; -1 and 0, which would trap, are left to the division below.
  if (divisor != 0 && divisor != -1) {
    int16_t quotient;
    asm("cwtd\n\tidivw %2" : "=a"(quotient) : "a"(dividend), "rm"(divisor) : "edx", "cc");
    return quotient;
  }
#endif
  if (divisor < 0 && divisor > -kDivisorReciprocalCount) {
    return Low16(-DivTruncByReciprocal(dividend, static_cast<uint32_t>(-divisor)));
  }
  if (divisor > 0 && divisor < kDivisorReciprocalCount) {
    return Low16(DivTruncByReciprocal(dividend, static_cast<uint32_t>(divisor)));
  }
  return DivTrunc(dividend, divisor);
}

}  // namespace logo
