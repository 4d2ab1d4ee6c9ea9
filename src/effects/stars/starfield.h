// The starfield: 500 stars flying out of the screen centre, with the system's random generator.
//   stars::Starfield field(runtime);
//   field.InitStars();                                  // once, at set-up
//   field.MoveStars(); field.DrawStars(frame); field.AgeStars();   // every frame, or at once:
//   field.FlyStars(frame);                                       // the same three in one pass
//   runtime.FreeMem(field.StarFieldBlock(), stars::kStarFieldBytes);  // at shutdown
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace pc {
class RuntimeServices;
}

namespace stars {

constexpr int kStarCount = 500;
constexpr uint32_t kStarFieldBytes = 10000;  // 500 records of five 32-bit fields

// One star: its last projection, its direction for life and its distance (100 far, 1 near).
struct Star {
  int32_t x, y, dx, dy, depth;
};
static_assert(sizeof(Star) == 20 && std::is_standard_layout_v<Star> &&
              std::is_trivially_destructible_v<Star>);
static_assert(kStarFieldBytes == kStarCount * sizeof(Star));

// ProjectionReciprocal[depth] = ceil(100 * 2^16 / depth) for depth 1..100 (entry 0 unused).
constexpr int kReciprocalShift = 16;
using ReciprocalTable = std::array<int32_t, 101>;
constexpr ReciprocalTable BuildReciprocals() {
  ReciprocalTable table{};
  for (int32_t depth = 1; depth < static_cast<int32_t>(table.size()); ++depth) {
    table[static_cast<uint32_t>(depth)] =
        (100 * (int32_t{1} << kReciprocalShift) + depth - 1) / depth;
  }
  return table;
}
inline constexpr ReciprocalTable ProjectionReciprocal = BuildReciprocals();

// (100 * direction) / depth in signed 32-bit arithmetic, truncated toward zero, for the values a
// star can hold (|direction| <= 50, depth 1..100), by a multiply with the depth's reciprocal:
// the rounding error of the reciprocal, times 50, stays below 1/depth, so the floor of the
// magnitude never moves. A negative product is shifted with 2^16 - 1 added, which turns the
// shift's floor into the division's truncation without a branch on the random signs.
// Written for a value or for lanes of values side by side; by reference, since lanes passed by
// value have an ABI of their own on a target without a vector unit.
template <typename Value>
inline void ProjectionOffsetBy(const Value& direction, const Value& reciprocal, Value& offset) {
  const Value round_up = (direction >> 31) & ((int32_t{1} << kReciprocalShift) - 1);
  offset = (direction * reciprocal + round_up) >> kReciprocalShift;
}
inline int32_t ProjectionOffset(int32_t direction, int32_t depth) {
  int32_t offset;
  ProjectionOffsetBy(direction, ProjectionReciprocal[static_cast<uint32_t>(depth)], offset);
  return offset;
}

class Starfield {
 public:
  static constexpr int32_t kProjectionScale = 100;
  static constexpr int32_t kCentreColumn = 160;
  static constexpr int32_t kCentreRow = 100;
  static constexpr int32_t kFarDepth = 100;         // a respawned star starts here
  static constexpr int32_t kWideDepth = 14;         // this near or nearer: two pixels wide
  static constexpr int32_t kColourOffset = 5;       // colour = depth + 5, indexes 6..105
  static constexpr uint16_t kDirectionRange = 100;  // directions are RandomInt(100) - 50

  explicit Starfield(pc::RuntimeServices& runtime) : runtime_(runtime) {}
  Starfield(const Starfield&) = delete;
  Starfield& operator=(const Starfield&) = delete;

  // 32-bit linear congruential generator; returns 0..n-1 from the upper half of seed * n.
  uint16_t RandomInt(uint16_t n);

  void InitStars();
  void RespawnStar(int n);  // n = 1..500
  void MoveStars();
  void DrawStars(uint8_t* destination);
  void AgeStars();
  // MoveStars, DrawStars and AgeStars fused into one walk over the stars, with the same pixels,
  // the same random numbers for the same stars and the same star states afterwards: star n is
  // moved, drawn and aged before star n + 1, and the respawns of stars that arrive are held
  // back until the walk is over, since AgeStars draws their numbers after all of MoveStars'.
  // Pixels holding colours 1 to front_colours lie in front of the stars and keep their colour
  // (0: nothing is in front, as on a cleared picture). Inline, so that a program that only ever
  // draws on a cleared picture carries only that walk.
  void FlyStars(uint8_t* destination, uint8_t front_colours = 0) {
    if (front_colours == 0) {
      FlyStarsOnClear(destination);
    } else {
      FlyStarsBehind(destination, front_colours);
    }
  }

  // The StarField heap block (null before InitStars); the driver releases it at shutdown.
  uint8_t* StarFieldBlock() const { return block_; }
  Star& star(int n);  // n = 1..500
  const Star& star(int n) const;

  // Starts at 0 on every run and is never seeded from anything else.
  uint32_t RandSeed = 0;

 private:
  int32_t RandomDirection();
  void FlyStarsOnClear(uint8_t* destination);
  void FlyStarsBehind(uint8_t* destination, uint8_t front_colours);
  template <bool kBehind>
  void Fly(uint8_t* destination, uint8_t front_colours);

  pc::RuntimeServices& runtime_;
  uint8_t* block_ = nullptr;
  Star* StarField = nullptr;  // the 500 records living in block_
};

}  // namespace stars
