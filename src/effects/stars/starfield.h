// The starfield: 500 stars flying out of the screen centre, with the system's random generator.
//   stars::Starfield field(runtime);
//   field.InitStars();                                  // once, at set-up
//   field.MoveStars(); field.DrawStars(frame); field.AgeStars();   // every frame
//   runtime.FreeMem(field.StarFieldBlock(), stars::kStarFieldBytes);  // at shutdown
#pragma once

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

  // The StarField heap block (null before InitStars); the driver releases it at shutdown.
  uint8_t* StarFieldBlock() const { return block_; }
  Star& star(int n);  // n = 1..500

  // Starts at 0 on every run and is never seeded from anything else.
  uint32_t RandSeed = 0;

 private:
  int32_t RandomDirection();

  pc::RuntimeServices& runtime_;
  uint8_t* block_ = nullptr;
  Star* StarField = nullptr;  // the 500 records living in block_
};

}  // namespace stars
