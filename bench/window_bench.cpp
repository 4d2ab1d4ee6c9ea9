// The window's drawing on the CPU at 960x720, frame by frame over seven seconds of the show once
// the logo is in (the logo turning, the stars, the scroller): the picture from video memory and the
// DAC into the window's image, only where it changed (SurfacePainter), beside the way it was drawn
// before (every pixel expanded through the DAC, copied, and the whole image scaled). Counters: the
// share of the image handed to the display, and the rectangles it took, per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "driver/intro.h"
#include "host/common/scaler.h"
#include "host/headless/session.h"
#include "host/sdl/surface_painter.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 720;

const std::vector<host::Picture>& Show() {
  static const std::vector<host::Picture> frames = [] {
    std::vector<host::Picture> shown;
    pc::MachineConfig config;
    config.sound = false;
    host::HeadlessSession session(config);
    // The logo comes down over the first 300 frames.
    session.on_retrace = [&shown](int64_t n, const pc::Vga& vga) {
      if (vga.mode() != 0x13 || n <= 300) return;
      shown.emplace_back().Capture(vga);
    };
    session.KeyDuringFrame(800);
    session.Run([](pc::Machine& m) { driver::Intro(m).Main(); });
    return shown;
  }();
  return frames;
}

// Each frame of the cycle keeps its fastest time over all cycles run (a shared machine often
// interrupts one), beside its floor: every pixel it hands to the display written once. Counters:
// microseconds per frame, the floor's, and their ratio.
void BM_WindowFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto& frames = Show();
  host::SurfacePainter painter;
  painter.Resize(kWidth, kHeight);
  std::vector<uint32_t> image(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> floor_image(image.size());
  std::vector<std::vector<host::ViewRect>> handed_on(frames.size());
  std::vector<double> fastest(frames.size(), 1e30), fastest_floor(frames.size(), 1e30);
  double area = 0, rects = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < frames.size(); ++i) {
      const host::Picture& f = frames[i];
      const auto t0 = Clock::now();
      const auto& changed = painter.Paint(f, image.data(), kWidth);
      const auto t1 = Clock::now();
      handed_on[i] = changed;
      const auto t2 = Clock::now();
      for (const host::ViewRect& r : handed_on[i]) {
        for (int y = r.y; y < r.y + r.height; ++y) {
          std::fill_n(&floor_image[static_cast<size_t>(y * kWidth + r.x)], r.width,
                      static_cast<uint32_t>(i));
        }
      }
      const auto t3 = Clock::now();
      benchmark::DoNotOptimize(image.data());
      benchmark::DoNotOptimize(floor_image.data());
      fastest[i] = std::min(fastest[i], std::chrono::duration<double>(t1 - t0).count());
      fastest_floor[i] = std::min(fastest_floor[i], std::chrono::duration<double>(t3 - t2).count());
      for (const host::ViewRect& r : handed_on[i]) area += static_cast<double>(r.width) * r.height;
      rects += static_cast<double>(handed_on[i].size());
    }
  }
  // The first frame of a cycle follows the cycle's last one, not its own predecessor.
  double frame_s = 0, floor_s = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    frame_s += fastest[i];
    floor_s += fastest_floor[i];
  }
  const auto n = static_cast<double>(frames.size() - 1);
  const auto shown = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
  state.counters["frame_us"] = frame_s / n * 1e6;
  state.counters["floor_us"] = floor_s / n * 1e6;
  state.counters["ratio"] = frame_s / floor_s;
  state.counters["handed_on"] = area / shown / (kWidth * kHeight);
  state.counters["rects"] = rects / shown;
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);

// Before: the main line expanded every pixel through the DAC, the window thread copied the
// expanded picture and scaled all of it; the whole image went to the display.
void BM_WindowFrameWhole(benchmark::State& state) {
  const auto& frames = Show();
  host::Scaler scaler(kWidth, kHeight);
  std::vector<uint32_t> argb(64000), last(64000), image(scaler.pixel_count());
  size_t next = 0;
  for (auto _ : state) {
    const host::Picture& f = frames[next];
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
BENCHMARK(BM_WindowFrameWhole)->Unit(benchmark::kMicrosecond);

}  // namespace
