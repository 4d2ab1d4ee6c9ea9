// One whole frame of the show against the floor of any 320x200 renderer: a 64,000-byte fill, a
// 64,000-byte copy and the 64,000-pixel expansion through the palette that a host presents.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/intro.h"
#include "host/headless/session.h"

namespace {

void BM_ShowFrame(benchmark::State& state) {
  host::HeadlessSession session{pc::MachineConfig{}};
  pc::Machine& machine = session.machine();
  std::vector<uint32_t> argb(64000);
  machine.Run([&] {
    driver::Intro intro(machine);
    intro.StartUp();
    for (auto _ : state) {
      intro.ComposeFrame();
      machine.vga().Scanout(argb.data());
      benchmark::DoNotOptimize(argb.data());
    }
  });
}
BENCHMARK(BM_ShowFrame);

void BM_Floor(benchmark::State& state) {
  std::vector<uint8_t> frame(64001), video(64000);
  std::vector<uint32_t> argb(64000), lookup(256);
  for (size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<uint32_t>(i * 0x010101);
  for (auto _ : state) {
    std::memset(frame.data(), 0, 64000);
    benchmark::ClobberMemory();
    std::memcpy(video.data(), frame.data(), 64000);
    benchmark::ClobberMemory();
    for (size_t i = 0; i < 64000; ++i) argb[i] = lookup[video[i]];
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_Floor);

}  // namespace
