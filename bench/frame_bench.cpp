// One composed frame of the show beside its floor: clearing and copying the 64,000-byte picture
// plus the stores the effects cannot avoid, replayed from lists made outside the timing. Those
// are the picture's (every star pixel, every pixel of the five logo poses, the scroller's 17 rows
// onto the picture) and the state each effect must keep: the scroller's strip shifted, each
// star's x, y and depth, the logo's trail moved one place and its newest frame written. Each
// frame is timed, then its floor, in turn, over whole cycles of the logo's motion. On a shared
// machine a frame is often interrupted, so each of the 256 frames of the cycle keeps its fastest
// time over all cycles run; the counters give the mean of those in microseconds per frame, the
// part of the floor that is state (state_us) and the ratio of frame to floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/intro.h"
#include "effects/logo/draw_line.h"
#include "host/headless/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// The stores of the frame just composed: star pixels first, then the logo's poses; and the state.
struct FrameStores {
  std::vector<uint16_t> star_offsets;
  std::vector<uint16_t> logo_offsets[logo::kTrailLength];
  std::array<stars::Star, stars::kStarCount> star_states;
  logo::TrailFrame newest;

  void Collect(const driver::Intro& intro) {
    star_offsets.clear();
    for (int n = 1; n <= stars::kStarCount; ++n) {
      const stars::Star& s = intro.starfield().star(n);
      star_states[static_cast<size_t>(n - 1)] = s;
      if (s.x < 0 || s.x >= 320 || s.y < 0 || s.y >= 200) continue;
      const auto offset = static_cast<uint16_t>(s.y * 320 + s.x);
      star_offsets.push_back(offset);
      // Aged since it was drawn: depth 13 or less now means it was drawn two pixels wide.
      if (s.depth + 1 <= stars::Starfield::kWideDepth) {
        star_offsets.push_back(static_cast<uint16_t>(offset + 1));
      }
    }
    // The pixels DrawLine sets for each pose, walked from the stored poses.
    for (int n = 1; n <= logo::kTrailLength; ++n) {
      logo_offsets[n - 1].clear();
      for (const logo::LogoLine& l : intro.logo().LogoTrail[static_cast<size_t>(n - 1)]) {
        logo::WalkLine(l.x1, l.y1, l.x2, l.y2, [&](int32_t offset) {
          logo_offsets[n - 1].push_back(static_cast<uint16_t>(offset));
        });
      }
    }
    newest = intro.logo().LogoTrail[0];
  }
};

void ReplayPicture(const FrameStores& stores, uint8_t* frame, uint8_t* strip, uint8_t* video) {
  std::memset(frame, 0, 64000);
  for (uint16_t offset : stores.star_offsets) frame[offset] = 50;
  for (int n = logo::kTrailLength; n > 0; --n) {
    for (uint16_t offset : stores.logo_offsets[n - 1]) frame[offset] = static_cast<uint8_t>(n);
  }
  for (int row = 0; row < 17; ++row) {
    std::memcpy(frame + (172 + row) * 320, strip + row * 338, 320);
    std::memmove(strip + row * 338, strip + row * 338 + 2, 336);
  }
  std::memcpy(video, frame, 64000);
  benchmark::ClobberMemory();
}

void ReplayState(const FrameStores& stores, stars::Star* field, logo::TrailFrame* trail) {
  for (size_t k = 0; k < stores.star_states.size(); ++k) {
    field[k].x = stores.star_states[k].x;
    field[k].y = stores.star_states[k].y;
    field[k].depth = stores.star_states[k].depth;
  }
  std::memmove(trail + 1, trail, (logo::kTrailLength - 1) * sizeof(logo::TrailFrame));
  trail[0] = stores.newest;
  benchmark::ClobberMemory();
}

void BM_ComposeFrameAgainstFloor(benchmark::State& state) {
  host::HeadlessSession session{pc::MachineConfig{}};
  pc::Machine& machine = session.machine();
  std::vector<uint8_t> frame(64001), strip(340 * 17, 7), video(64000);
  std::vector<stars::Star> field(stars::kStarCount);
  std::vector<logo::TrailFrame> trail(logo::kTrailLength);
  FrameStores stores;
  constexpr int kCycle = 256;
  std::array<double, kCycle> compose_ns, floor_ns, state_ns;
  compose_ns.fill(std::numeric_limits<double>::max());
  floor_ns.fill(std::numeric_limits<double>::max());
  state_ns.fill(std::numeric_limits<double>::max());
  machine.Run([&] {
    driver::Intro intro(machine);
    intro.StartUp();
    // Past the drop, as the show is for all but its first seconds.
    for (int f = 0; f < 300; ++f) intro.ComposeFrame();
    for (auto _ : state) {
      for (size_t f = 0; f < kCycle; ++f) {
        const Clock::time_point start = Clock::now();
        intro.ComposeFrame();
        benchmark::ClobberMemory();
        const Clock::time_point composed = Clock::now();
        stores.Collect(intro);
        const Clock::time_point replay = Clock::now();
        ReplayPicture(stores, frame.data(), strip.data(), video.data());
        const Clock::time_point pictured = Clock::now();
        ReplayState(stores, field.data(), trail.data());
        const Clock::time_point replayed = Clock::now();
        compose_ns[f] = std::min(
            compose_ns[f], std::chrono::duration<double, std::nano>(composed - start).count());
        floor_ns[f] = std::min(floor_ns[f],
                               std::chrono::duration<double, std::nano>(pictured - replay).count());
        state_ns[f] = std::min(
            state_ns[f], std::chrono::duration<double, std::nano>(replayed - pictured).count());
      }
    }
  });
  double compose_sum = 0, floor_sum = 0, state_sum = 0;
  for (size_t f = 0; f < kCycle; ++f) {
    compose_sum += compose_ns[f];
    floor_sum += floor_ns[f] + state_ns[f];
    state_sum += state_ns[f];
  }
  state.counters["frame_us"] = compose_sum / 1000.0 / kCycle;
  state.counters["floor_us"] = floor_sum / 1000.0 / kCycle;
  state.counters["state_us"] = state_sum / 1000.0 / kCycle;
  state.counters["ratio"] = compose_sum / floor_sum;
}
BENCHMARK(BM_ComposeFrameAgainstFloor)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The frame alone, for profilers.
void BM_ComposeFrame(benchmark::State& state) {
  host::HeadlessSession session{pc::MachineConfig{}};
  pc::Machine& machine = session.machine();
  machine.Run([&] {
    driver::Intro intro(machine);
    intro.StartUp();
    for (int f = 0; f < 300; ++f) intro.ComposeFrame();
    for (auto _ : state) {
      intro.ComposeFrame();
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_ComposeFrame);

}  // namespace
