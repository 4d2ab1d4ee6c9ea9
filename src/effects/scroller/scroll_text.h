// The scroller's message: 417 characters of "A".."Z", digits, space and the marks , - . / :
// ending in eight spaces, the gap before it starts again.
#pragma once

#include <cstdint>

namespace scroller {

inline constexpr int16_t kScrollTextLength = 417;

// Characters 1..417 at ScrollText[0..416], followed by a terminating zero.
extern const char ScrollText[kScrollTextLength + 1];

}  // namespace scroller
