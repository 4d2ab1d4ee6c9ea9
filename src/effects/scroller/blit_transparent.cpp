// The transparent copy in C++ (the DOS program has its own in i386/).
#include "effects/scroller/scroller.h"

namespace scroller {

namespace {

constexpr uint16_t kBlock = 32;

// Apart, the two ranges can be blended many bytes at a time; the result is the byte loop's. The
// count is only known when the program runs, so the blocks have a fixed length: GCC's -O2 puts
// a loop in vector lanes only where it needs no remainder loop of its own.
void BlitApart(const uint8_t* __restrict source, uint8_t* __restrict destination, uint16_t count,
               uint8_t key) {
  uint16_t i = 0;
  for (; count - i >= kBlock; i = static_cast<uint16_t>(i + kBlock)) {
    for (uint16_t j = 0; j < kBlock; ++j) {
      const uint8_t s = source[i + j];
      destination[i + j] = s != key ? s : destination[i + j];
    }
  }
  for (; i < count; ++i) {
    const uint8_t s = source[i];
    destination[i] = s != key ? s : destination[i];
  }
}

}  // namespace

void BlitTransparent(const uint8_t* source, uint8_t* destination, uint16_t count, uint8_t key) {
  if (source + count <= destination || destination + count <= source) {
    BlitApart(source, destination, count, key);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (source[i] != key) destination[i] = source[i];
  }
}

}  // namespace scroller
