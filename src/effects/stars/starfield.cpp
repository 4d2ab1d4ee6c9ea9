#include "effects/stars/starfield.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "display/primitives.h"
#include "display/vector_unit.h"
#include "pc/runtime_services.h"

namespace stars {

namespace {

constexpr bool OnScreen(const Star& s) {
  return s.x >= 0 && s.x < display::ScreenWidth && s.y >= 0 && s.y < display::ScreenHeight;
}

// Projects the star at its depth; true when the new position lies on the screen.
inline bool ProjectStar(Star& s) {
  // Signed 32-bit, truncating toward zero: dx = -1 at depth 3 lands on column 127.
  s.x = Starfield::kCentreColumn + ProjectionOffset(s.dx, s.depth);
  s.y = Starfield::kCentreRow + ProjectionOffset(s.dy, s.depth);
  return OnScreen(s);
}

// ProjectStar's positions for every star, four side by side, from the records as they stand.
[[maybe_unused]] VELMORA_ALSO_FOR_AVX2 void ProjectAll(const Star* field, int32_t* xs,
                                                       int32_t* ys) {
  using Lanes = int32_t __attribute__((vector_size(16)));
  static_assert(kStarCount % 4 == 0);
  for (int k = 0; k < kStarCount; k += 4) {
    const Star* q = field + k;
    const Lanes dx = {q[0].dx, q[1].dx, q[2].dx, q[3].dx};
    const Lanes dy = {q[0].dy, q[1].dy, q[2].dy, q[3].dy};
    const Lanes reciprocal = {ProjectionReciprocal[static_cast<uint32_t>(q[0].depth)],
                              ProjectionReciprocal[static_cast<uint32_t>(q[1].depth)],
                              ProjectionReciprocal[static_cast<uint32_t>(q[2].depth)],
                              ProjectionReciprocal[static_cast<uint32_t>(q[3].depth)]};
    Lanes x, y;
    ProjectionOffsetBy(dx, reciprocal, x);
    ProjectionOffsetBy(dy, reciprocal, y);
    x += Starfield::kCentreColumn;
    y += Starfield::kCentreRow;
    std::memcpy(xs + k, &x, sizeof x);
    std::memcpy(ys + k, &y, sizeof y);
  }
}

inline void PlotStar(const Star& s, uint8_t* destination) {
  const auto colour = static_cast<uint8_t>(s.depth + Starfield::kColourOffset);
  uint8_t* pixel = destination + (s.y * display::ScreenWidth + s.x);
  if (s.depth > Starfield::kWideDepth) {
    *pixel = colour;
  } else {
    // Projection keeps a wide star at column 318 or less, so both pixels share a row.
    display::StoreDoublePixel(pixel, display::DoublePixel(colour));
  }
}

// PlotStar without a branch on the width, which is random from star to star: the second byte is
// the right-hand pixel of a wide star and the star's own pixel again for a narrow one.
inline void PlotStarUnbranched(const Star& s, uint8_t* destination) {
  const auto colour = static_cast<uint8_t>(s.depth + Starfield::kColourOffset);
  uint8_t* pixel = destination + (s.y * display::ScreenWidth + s.x);
  pixel[0] = colour;
  pixel[s.depth <= Starfield::kWideDepth ? 1 : 0] = colour;
}

// PlotStarUnbranched behind what the picture holds: pixels with colours 1..front_colours are
// kept. Both pixels are read before either is written, so the reads need not wait for a store
// (the second pixel is at most the picture's spare byte).
inline void PlotStarBehind(const Star& s, uint8_t* destination, uint8_t front_colours) {
  const auto colour = static_cast<uint8_t>(s.depth + Starfield::kColourOffset);
  const int wide = s.depth <= Starfield::kWideDepth ? 1 : 0;
  uint8_t* pixel = destination + (s.y * display::ScreenWidth + s.x);
  const uint8_t left = pixel[0];
  const uint8_t right = pixel[1];
  const uint8_t new_left = static_cast<uint8_t>(left - 1) < front_colours ? left : colour;
  const uint8_t new_right = static_cast<uint8_t>(right - 1) < front_colours ? right : colour;
  pixel[0] = new_left;
  pixel[wide] = wide ? new_right : new_left;
}

}  // namespace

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
    // Keeps the off-screen position, so it is not drawn this frame.
    if (!ProjectStar(star(n))) RespawnStar(n);
  }
}

void Starfield::DrawStars(uint8_t* destination) {
  for (int n = 1; n <= kStarCount; ++n) {
    const Star& s = star(n);
    if (OnScreen(s)) PlotStar(s, destination);
  }
}

void Starfield::AgeStars() {
  for (int n = 1; n <= kStarCount; ++n) {
    Star& s = star(n);
    --s.depth;
    if (s.depth == 0) RespawnStar(n);
  }
}

void Starfield::FlyStarsOnClear(uint8_t* destination) { Fly<false>(destination, 0); }

void Starfield::FlyStarsBehind(uint8_t* destination, uint8_t front_colours) {
  Fly<true>(destination, front_colours);
}

template <bool kBehind>
void Starfield::Fly(uint8_t* destination, uint8_t front_colours) {
  assert(StarField != nullptr);
  std::array<int16_t, kStarCount> arrived;
  int arrivals = 0;
  Star* const field = StarField;  // held here: the pixel stores could alias the member
  // With a vector unit every star's position is worked out first, four side by side: a star's
  // respawn below changes only its own record, after its projection.
  std::array<int32_t, display::kVectorUnit ? kStarCount : 0> xs, ys;
  if constexpr (display::kVectorUnit) ProjectAll(field, xs.data(), ys.data());
  for (int n = 1; n <= kStarCount; ++n) {
    Star& s = field[n - 1];
    bool on_screen;
    if constexpr (display::kVectorUnit) {
      s.x = xs[static_cast<uint32_t>(n - 1)];
      s.y = ys[static_cast<uint32_t>(n - 1)];
      on_screen = OnScreen(s);
    } else {
      on_screen = ProjectStar(s);
    }
    if (on_screen) {
      if constexpr (kBehind) {
        PlotStarBehind(s, destination, front_colours);
      } else {
        PlotStarUnbranched(s, destination);
      }
    } else {
      RespawnStar(n);
    }
    --s.depth;
    if (s.depth == 0) arrived[static_cast<uint32_t>(arrivals++)] = static_cast<int16_t>(n);
  }
  for (int k = 0; k < arrivals; ++k) RespawnStar(arrived[static_cast<uint32_t>(k)]);
}

Star& Starfield::star(int n) {
  assert(StarField != nullptr && n >= 1 && n <= kStarCount);
  return StarField[n - 1];
}

const Star& Starfield::star(int n) const {
  assert(StarField != nullptr && n >= 1 && n <= kStarCount);
  return StarField[n - 1];
}

}  // namespace stars
