// One frame of the scroller: the transparent copy of 17 rows to the frame buffer and the shift.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/primitives.h"
#include "effects/scroller/font.h"
#include "effects/scroller/scroller.h"
#include "pc/machine.h"

namespace {

void BM_UpdateScroller(benchmark::State& state) {
  pc::Machine machine;
  scroller::Font font(machine.runtime());
  font.LoadFont();
  std::vector<uint8_t> frame(display::kFrameBufferBytes, 0);
  uint8_t* frame_buffer = frame.data();
  scroller::Scroller scroller(machine.runtime(), font);
  scroller.InitScroller();
  // Fill the strip with text first, so the copy has both transparent and opaque bytes.
  for (int i = 0; i < 200; ++i) scroller.UpdateScroller(frame_buffer);

  for (auto _ : state) {
    scroller.UpdateScroller(frame_buffer);
    benchmark::DoNotOptimize(frame_buffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());

  scroller.FreeScroller();
  font.FreeFont();
}
BENCHMARK(BM_UpdateScroller);

}  // namespace
