// One dumped frame: a picture of the show, once the logo is down, encoded as an indexed PNG.
// The counter gives the file size; a dump of every frame at 70 frames a second has 14 ms each.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/intro.h"
#include "host/common/png_writer.h"
#include "host/headless/session.h"

namespace {

void BM_EncodeShowFramePng(benchmark::State& state) {
  host::HeadlessSession session{pc::MachineConfig{}};
  pc::Machine& machine = session.machine();
  std::vector<uint8_t> pixels;
  machine.Run([&] {
    driver::Intro intro(machine);
    intro.StartUp();
    for (int f = 0; f < 400; ++f) intro.ComposeFrame();
    pixels.assign(machine.vga().video_memory(), machine.vga().video_memory() + 64000);
  });
  const host::Palette8 palette = host::PaletteOf(machine.vga().dac());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = host::EncodeIndexedPng(pixels.data(), 320, 200, 320, palette);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeShowFramePng)->Unit(benchmark::kMillisecond);

}  // namespace
