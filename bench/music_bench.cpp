// The song on the PC model: how many seconds of sound one CPU second renders (FM emulation and
// the timer ticks that play the song), and the cost of one player tick through the ports.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "music/music_driver.h"
#include "music/player_kit.h"
#include "music/song_module.h"
#include "pc/machine.h"

namespace {

class StillClock : public pc::Clock {
 public:
  pc::Nanoseconds Now() override { return 0; }
  void SleepUntil(pc::Nanoseconds) override {}
};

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

}  // namespace
