// The transparent copy in C++ (the DOS program has its own in i386/).
#include "effects/scroller/scroller.h"

namespace scroller {

namespace {

// Apart, the two ranges can be blended many bytes at a time; the result is the byte loop's.
void BlitApart(const uint8_t* __restrict source, uint8_t* __restrict destination, uint16_t count,
               uint8_t key) {
  for (uint16_t i = 0; i < count; ++i) {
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
