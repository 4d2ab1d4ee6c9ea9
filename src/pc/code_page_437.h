// The PC's character set, code page 437: the character byte of a Unicode character.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The printable ASCII characters, and those above 7Fh a keyboard layout types (accented
// letters, currency, Spanish punctuation, a few signs); none for the rest.
std::optional<uint8_t> Cp437(char32_t code_point);

}  // namespace pc
