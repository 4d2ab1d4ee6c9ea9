// The song on the PC model: how many seconds of sound one CPU second renders (FM emulation and
// the timer ticks that play the song), and the cost of one player tick through the ports beside
// its floor: the player's own work, and that work with its register writes handed straight to
// the chip (no ports, no waits, no interrupt gate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "music/d00_player.h"
#include "music/music_driver.h"
#include "music/opl_sink.h"
#include "music/player_kit.h"
#include "music/song_module.h"
#include "pc/fm_chip.h"
#include "pc/machine.h"
#include "pc/opl_registers.h"
#include "support/still_clock.h"

namespace {

using testing_support::StillClock;

void BM_SongRender(benchmark::State& state) {
  StillClock clock;
  pc::Machine machine;
  machine.set_clock(&clock);
  music::MusicDriver driver(machine);
  driver.MusicDetect();
  driver.MusicStart();
  std::vector<int16_t> second(48000);
  for (auto _ : state) {
    machine.RenderAudio(second.data(), second.size());
    benchmark::DoNotOptimize(second.data());
  }
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  driver.MusicStop();
}
BENCHMARK(BM_SongRender)->Unit(benchmark::kMillisecond);

// What one tick costs as the program runs it: PlayerKit through ports 388h/389h with the waits.
void BM_PlayerTick(benchmark::State& state) {
  StillClock clock;
  pc::Machine machine;
  machine.set_clock(&clock);
  music::PlayerKit kit(machine);
  kit.Call(music::PlayerKit::kInitialise,
           {.module = music::SongModule, .second_module = music::SongModule});
  kit.Call(music::PlayerKit::kPlay, {.subsong = 0});
  for (auto _ : state) kit.Call(music::PlayerKit::kTick);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerTick)->Unit(benchmark::kMicrosecond);

// Floor: the same writes, handed to the chip directly.
class DirectChip final : public music::OplSink {
 public:
  explicit DirectChip(pc::FmChip& fm) : fm_(fm) {}
  void Write(uint8_t reg, uint8_t value) override {
    fm_.write(pc::opl::kAddressOffset, reg, 0);
    fm_.write(pc::opl::kDataOffset, value, 0);
  }
  void Reset() override {}

 private:
  pc::FmChip& fm_;
};

void BM_PlayerTickFloorDirectChip(benchmark::State& state) {
  pc::FmChip fm(true, 48000);
  DirectChip chip(fm);
  music::D00Player player(chip);
  player.Load(music::SongModule);
  for (auto _ : state) player.Update();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerTickFloorDirectChip)->Unit(benchmark::kMicrosecond);

// Floor: the player's own work; the writes are only counted.
class CountingChip final : public music::OplSink {
 public:
  void Write(uint8_t, uint8_t) override { ++writes; }
  void Reset() override {}
  int64_t writes = 0;
};

void BM_PlayerTickFloorNoChip(benchmark::State& state) {
  CountingChip chip;
  music::D00Player player(chip);
  player.Load(music::SongModule);
  for (auto _ : state) player.Update();
  benchmark::DoNotOptimize(chip.writes);
  state.SetItemsProcessed(state.iterations());
  state.counters["writes_per_tick"] = benchmark::Counter(static_cast<double>(chip.writes) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlayerTickFloorNoChip)->Unit(benchmark::kMicrosecond);

}  // namespace
