#include "effects/stars/starfield.h"

#include <cassert>
#include <cstdint>
#include <new>

#include "display/primitives.h"
#include "pc/runtime_services.h"

namespace stars {

uint16_t Starfield::RandomInt(uint16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;  // 08088405h, wraps modulo 2^32
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * n) >> 32);
}

// -50..49; callers turn 0 into 1, since a zero direction would pin a star to the centre line.
int32_t Starfield::RandomDirection() {
  return static_cast<int32_t>(RandomInt(kDirectionRange)) - kDirectionRange / 2;
}

void Starfield::InitStars() {
  assert(block_ == nullptr);
  block_ = runtime_.GetMem(kStarFieldBytes);
  assert(reinterpret_cast<uintptr_t>(block_) % alignof(Star) == 0);
  // The records are created once in the raw block; x and y start at 0 rather than whatever the
  // heap held, which nothing can observe since MoveStars writes them before they are read.
  StarField = new (block_) Star[kStarCount]();
  for (int n = 1; n <= kStarCount; ++n) {
    Star& s = star(n);
    s.dx = RandomDirection();
    s.dy = RandomDirection();
    s.depth = static_cast<int32_t>(RandomInt(kDirectionRange)) + 1;
    if (s.dx == 0) s.dx = 1;
    if (s.dy == 0) s.dy = 1;
  }
}

void Starfield::RespawnStar(int n) {
  Star& s = star(n);
  s.depth = kFarDepth;
  s.dx = RandomDirection();
  if (s.dx == 0) s.dx = 1;
  s.dy = RandomDirection();
  if (s.dy == 0) s.dy = 1;
}

void Starfield::MoveStars() {
  for (int n = 1; n <= kStarCount; ++n) {
    Star& s = star(n);
    // Signed 32-bit, truncating toward zero: dx = -1 at depth 3 lands on column 127.
    s.x = kCentreColumn + kProjectionScale * s.dx / s.depth;
    s.y = kCentreRow + kProjectionScale * s.dy / s.depth;
    if (s.x < 0 || s.x >= display::ScreenWidth || s.y < 0 || s.y >= display::ScreenHeight) {
      // Keeps the off-screen position, so it is not drawn this frame.
      RespawnStar(n);
    }
  }
}

void Starfield::DrawStars(uint8_t* destination) {
  for (int n = 1; n <= kStarCount; ++n) {
    const Star& s = star(n);
    if (s.x < 0 || s.x >= display::ScreenWidth || s.y < 0 || s.y >= display::ScreenHeight) {
      continue;
    }
    const auto colour = static_cast<uint8_t>(s.depth + kColourOffset);
    uint8_t* pixel = destination + (s.y * display::ScreenWidth + s.x);
    if (s.depth > kWideDepth) {
      *pixel = colour;
    } else {
      // Projection keeps a wide star at column 318 or less, so both pixels share a row.
      display::StoreDoublePixel(pixel, display::DoublePixel(colour));
    }
  }
}

void Starfield::AgeStars() {
  for (int n = 1; n <= kStarCount; ++n) {
    Star& s = star(n);
    --s.depth;
    if (s.depth == 0) RespawnStar(n);
  }
}

Star& Starfield::star(int n) {
  assert(StarField != nullptr && n >= 1 && n <= kStarCount);
  return StarField[n - 1];
}

}  // namespace stars
