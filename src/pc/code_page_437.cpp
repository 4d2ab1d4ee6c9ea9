#include "pc/code_page_437.h"

#include <array>
#include <cstddef>

namespace pc {

namespace {

// Code page 437 from 80h to AFh (accented letters, currency, Spanish punctuation).
// clang-format off
constexpr std::array<char16_t, 48> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
// clang-format on

// Signs elsewhere in the code page that layouts type.
struct Extra {
  char16_t code_point;
  uint8_t cp437;
};
constexpr Extra kExtra[] = {{0x00DF, 0xE1}, {0x00B5, 0xE6}, {0x00B1, 0xF1},
                            {0x00F7, 0xF6}, {0x00B0, 0xF8}, {0x00B7, 0xFA},
                            {0x00B2, 0xFD}, {0x00A7, 0x15}, {0x00B6, 0x14}};

}  // namespace

std::optional<uint8_t> Cp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == code_point) return static_cast<uint8_t>(0x80 + i);
  }
  for (const Extra& extra : kExtra) {
    if (extra.code_point == code_point) return extra.cp437;
  }
  return std::nullopt;
}

}  // namespace pc
