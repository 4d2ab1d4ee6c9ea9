// One frame of the starfield: project, plot and age all 500 stars.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/primitives.h"
#include "effects/stars/starfield.h"
#include "pc/keyboard.h"
#include "pc/runtime.h"
#include "pc/vga.h"

namespace {

void BM_StarfieldFrame(benchmark::State& state) {
  pc::Vga vga;
  pc::Keyboard keyboard;
  pc::Runtime runtime(vga, keyboard);
  stars::Starfield field(runtime);
  // InitStars must run before the first MoveStars; the block it sets up comes from the runtime's
  // memory and is returned with FreeMem after timing.
  field.InitStars();
  std::vector<uint8_t> frame(display::kFrameBufferBytes, 0);
  for (auto _ : state) {
    field.MoveStars();
    // The frame buffer is never cleared, so each iteration's pixels land on the previous ones.
    field.DrawStars(frame.data());
    field.AgeStars();
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  // Items are counted as stars, so the reported rate is stars per second.
  state.SetItemsProcessed(state.iterations() * stars::kStarCount);
  runtime.FreeMem(field.StarFieldBlock(), stars::kStarFieldBytes);
}
BENCHMARK(BM_StarfieldFrame);

}  // namespace
