// One frame of the logo: shift the trail, project 316 points, draw 790 lines, advance the pose.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/logo/logo.h"

namespace {

void BM_DrawLogo(benchmark::State& state) {
  std::vector<uint8_t> buffer(64001);
  uint8_t* frame_buffer = buffer.data();
  logo::Logo logo;
  logo.BuildTables();
  logo.ScaleLogo();
  logo.PrimeTrail();
  // Start with the logo on screen, as it is for all but the first few seconds.
  for (int frame = 1; frame <= 300; ++frame) logo.AdvancePose();
  for (auto _ : state) {
    logo.DrawLogo(frame_buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLogo);

void BM_ProjectLogo(benchmark::State& state) {
  logo::Logo logo;
  logo.BuildTables();
  logo.ScaleLogo();
  logo.PrimeTrail();
  for (auto _ : state) {
    logo.ProjectLogo();
    logo.AdvancePose();
    benchmark::DoNotOptimize(logo.LogoTrail[0].data());
  }
}
BENCHMARK(BM_ProjectLogo);

}  // namespace
