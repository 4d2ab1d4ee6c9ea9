// Fixed-point helpers of the logo: sine and cosine entries are scaled by 255, coordinates are
// plain signed 16-bit values, and every intermediate result is kept in a 16-bit register.
//   int16_t y1 = Low16(m(cos_tilt, y) - m(sin_tilt, z));
//   int16_t sx = DivTrunc(Low16(180 * x3), d);
#pragma once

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

}  // namespace logo
