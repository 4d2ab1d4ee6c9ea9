// A libFuzzer target for the D00 player: any bytes as a module, every subsong it has played for a
// few hundred ticks. The player must stay inside the module (the address sanitizer watches an
// exact-size copy) and return from every Update(); libFuzzer's -timeout catches one that does not.
// Built and run by scripts/test.sh (sanitizer stage) with clang:
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Isrc tests/fuzz/d00_player_fuzz.cpp \
//     src/music/d00_player.cpp -o d00_player_fuzz && ./d00_player_fuzz -max_total_time=20 seeds/
#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/d00_player.h"
#include "music/opl_sink.h"

namespace {

class Chip final : public music::OplSink {
 public:
  void Write(uint8_t reg, uint8_t value) override { registers_[reg] = value; }
  void Reset() override {
    for (uint8_t& r : registers_) r = 0;
  }

 private:
  uint8_t registers_[256] = {};
};

// Enough ticks for every channel's first rows and its effects to run.
constexpr int kTicks = 300;
// A module's subsong count is a byte; the first few reach every code path.
constexpr int kSubsongs = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> module(data, data + size);
  Chip chip;
  music::D00Player player(chip);
  if (!player.Load(module)) return 0;
  const int subsongs = player.subsongs() < kSubsongs ? player.subsongs() : kSubsongs;
  for (int subsong = 0; subsong < subsongs; ++subsong) {
    player.Rewind(subsong);
    for (int tick = 0; tick < kTicks; ++tick) player.Update();
  }
  return 0;
}
