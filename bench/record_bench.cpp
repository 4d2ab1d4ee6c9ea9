// The recorder's share of each video frame: the picture scaled as the window shows it and turned
// into the encoder's Y'CbCr 4:2:0 (at 70.086 frames a second a real-time recording has 14.3 ms a
// frame for this and the encoder together), and the RGB scaling it stands for.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/picture.h"
#include "host/common/scaler.h"
#include "host/record/yuv.h"
#include "support/monitor_picture.h"

namespace {

// Stripes of all 256 colours, so that every row and column boundary mixes two colours.
host::Picture Stripes() {
  host::Picture picture;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = static_cast<uint8_t>(i / 320 + i % 320);
  }
  return picture;
}

std::array<pc::Rgb6, 256> Ramp() {
  std::array<pc::Rgb6, 256> dac{};
  for (size_t i = 0; i < dac.size(); ++i) {
    dac[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63),
              static_cast<uint8_t>(63 - (i & 63))};
  }
  return dac;
}

void BM_Yuv420Frame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  host::Yuv420Scaler scaler(320 * scale, 240 * scale);
  host::Picture picture = Stripes();
  picture.dac = Ramp();
  std::vector<uint8_t> out(scaler.frame_bytes());
  for (auto _ : state) {
    scaler.Scale(picture, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Yuv420Frame)->Arg(1)->Arg(2)->Arg(4);

void BM_ScaleRgb(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  host::Scaler scaler(320 * scale, 240 * scale);
  const host::Picture picture = Stripes();
  const std::vector<uint32_t> argb = testing_support::MonitorPicture(picture.pixels.data(), Ramp());
  std::vector<uint32_t> out(scaler.pixel_count());
  for (auto _ : state) {
    scaler.Scale(argb.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleRgb)->Arg(1)->Arg(4);

}  // namespace
