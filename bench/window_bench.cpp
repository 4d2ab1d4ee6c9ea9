// The window's drawing on the CPU at 960x720, frame by frame over seven seconds of the show once
// the logo is in (the logo turning, the stars, the scroller): the picture from video memory and the
// DAC into the window's image, only where it changed (SurfacePainter), beside the way it was drawn
// before (every pixel expanded through the DAC, copied, and the whole image scaled). Counters: the
// share of the image handed to the display, and the rectangles it took, per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "driver/intro.h"
#include "host/common/scaler.h"
#include "host/headless/session.h"
#include "host/sdl/surface_painter.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 720;

struct ShownFrame {
  std::vector<uint8_t> pixels;
  std::array<pc::Rgb6, 256> dac;
};

const std::vector<ShownFrame>& Show() {
  static const std::vector<ShownFrame> frames = [] {
    std::vector<ShownFrame> shown;
    pc::MachineConfig config;
    config.sound = false;
    host::HeadlessSession session(config);
    // The logo comes down over the first 300 frames.
    session.on_retrace = [&shown](int64_t n, const pc::Vga& vga) {
      if (vga.mode() != 0x13 || n <= 300) return;
      shown.push_back(
          {std::vector<uint8_t>(vga.video_memory(), vga.video_memory() + 64000), vga.dac()});
    };
    session.KeyDuringFrame(800);
    session.Run([](pc::Machine& m) { driver::Intro(m).Main(); });
    return shown;
  }();
  return frames;
}

void BM_WindowFrame(benchmark::State& state) {
  const auto& frames = Show();
  host::SurfacePainter painter;
  painter.Resize(kWidth, kHeight);
  std::vector<uint32_t> image(static_cast<size_t>(kWidth) * kHeight);
  size_t next = 0;
  double area = 0, rects = 0;
  for (auto _ : state) {
    const ShownFrame& f = frames[next];
    next = (next + 1) % frames.size();
    for (const host::ViewRect& r : painter.Paint(f.pixels.data(), f.dac, image.data(), kWidth)) {
      area += static_cast<double>(r.width) * r.height;
      rects += 1;
    }
    benchmark::DoNotOptimize(image.data());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["handed_on"] = area / n / (kWidth * kHeight);
  state.counters["rects"] = rects / n;
}
BENCHMARK(BM_WindowFrame);

// Before: the main line expanded every pixel through the DAC, the window thread copied the
// expanded picture and scaled all of it; the whole image went to the display.
void BM_WindowFrameWhole(benchmark::State& state) {
  const auto& frames = Show();
  host::Scaler scaler(kWidth, kHeight);
  std::vector<uint32_t> argb(64000), last(64000), image(scaler.pixel_count());
  size_t next = 0;
  for (auto _ : state) {
    const ShownFrame& f = frames[next];
    next = (next + 1) % frames.size();
    const auto colours = pc::Vga::ToArgbPalette(f.dac);
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = colours[f.pixels[i]];
    last = argb;
    scaler.Scale(last.data(), image.data());
    benchmark::DoNotOptimize(image.data());
  }
  state.counters["handed_on"] = 1;
  state.counters["rects"] = 1;
}
BENCHMARK(BM_WindowFrameWhole);

}  // namespace
