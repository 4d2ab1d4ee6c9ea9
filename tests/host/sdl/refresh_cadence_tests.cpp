#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "host/sdl/refresh_cadence.h"
#include "pc/vga.h"

namespace host {
namespace {

constexpr double kShowHz = 25'175'000.0 / 359'200.0;  // 70.086

// A display's refreshes on the PC clock: a rate a little off its nominal one (the two clocks
// drift apart), starting at some phase of the show, each time seen up to `jitter_ns` late or
// early (when the window thread woke), from a fixed seed.
struct SimulatedDisplay {
  double hz;
  double drift;  // the true rate is hz * (1 + drift)
  int64_t phase_ns;
  int64_t jitter_ns;
  uint32_t seed = 12345;

  std::vector<pc::Nanoseconds> Refreshes(double seconds) {
    std::vector<pc::Nanoseconds> times;
    const double period = 1e9 / (hz * (1 + drift));
    for (int64_t k = 0; k < static_cast<int64_t>(seconds * hz); ++k) {
      seed = seed * 1103515245u + 12345u;
      const int64_t jitter =
          jitter_ns == 0 ? 0 : static_cast<int64_t>((seed >> 8) % (2 * jitter_ns + 1)) - jitter_ns;
      times.push_back(500'000'000 + phase_ns +
                      static_cast<int64_t>(static_cast<double>(k) * period) + jitter);
    }
    return times;
  }
};

std::vector<RefreshCadence::Choice> Present(SimulatedDisplay display, RefreshCadence::Mode mode,
                                            double seconds) {
  RefreshCadence cadence(display.hz, mode);
  std::vector<RefreshCadence::Choice> choices;
  for (pc::Nanoseconds t : display.Refreshes(seconds)) choices.push_back(cadence.At(t));
  return choices;
}

// How far the show moves from one refresh to the next, in frames.
std::vector<int64_t> Steps(const std::vector<RefreshCadence::Choice>& choices, size_t from) {
  std::vector<int64_t> steps;
  for (size_t i = from + 1; i < choices.size(); ++i) {
    steps.push_back(choices[i].frame - choices[i - 1].frame);
  }
  return steps;
}

// The refresh -> frame steps allowed at four display rates: at 60 Hz a frame is skipped (a step of
// 2), never two at once, also when the show has drifted; at 75 and 120 Hz a frame is repeated
// (0), and for the drift a repeat is left out, never a frame skipped; at 144 Hz frames last two
// or three refreshes.
struct RateCase {
  double hz;
  std::vector<int64_t> steps;
};
const RateCase kRates[] = {{60, {1, 2}}, {75, {0, 1}}, {120, {0, 1}}, {144, {0, 1}}};

// Which frame each refresh shows at four display rates, with the two clocks drifting apart
// and the refresh times jittering by up to 2 ms either way: only the steps the rate allows, no
// frame shown before it was made or later than 3.3 frames after its retrace, and the show's pace
// kept.
TEST(RefreshCadenceTest, StepsAtFixedRatesWhateverTheDriftAndJitter) {
  for (const RateCase& rate : kRates) {
    for (const double drift : {-0.001, 0.0, 0.0004}) {
      for (const int64_t phase : {0, 3'000'000, 9'700'000}) {
        SCOPED_TRACE(testing::Message()
                     << rate.hz << " Hz, drift " << drift << ", phase " << phase);
        SimulatedDisplay display{rate.hz, drift, phase, 2'000'000};
        const std::vector<pc::Nanoseconds> times = display.Refreshes(60);
        display.seed = 12345;
        const auto choices = Present(display, RefreshCadence::Mode::kExact, 60);
        ASSERT_EQ(choices.size(), times.size());
        for (size_t i = 0; i < choices.size(); ++i) {
          // The picture of retrace n is posted as that retrace starts.
          ASSERT_LE(pc::Vga::RetraceStart(choices[i].frame) + 2'000'000, times[i]) << i;
          ASSERT_GE(pc::Vga::RetraceStart(choices[i].frame) + 33 * 1'426'800, times[i]) << i;
        }
        const std::vector<int64_t> steps = Steps(choices, 0);
        for (int64_t s : steps) {
          ASSERT_TRUE(std::find(rate.steps.begin(), rate.steps.end(), s) != rate.steps.end())
              << "step " << s;
        }
        int64_t moved = 0;
        for (int64_t s : steps) moved += s;
        const double expected =
            static_cast<double>(steps.size()) * kShowHz / (rate.hz * (1 + drift));
        EXPECT_NEAR(static_cast<double>(moved), expected, 2.0);
      }
    }
  }
}

// Where a 70 Hz show fits the display in a short pattern, every run of q refreshes moves the show
// by p frames: at 60 Hz exactly one frame in seven is skipped, at every sixth refresh; 75 Hz
// repeats one in 15; 120 Hz shows 7 frames in 12 refreshes. The 0.086 frames a second left over
// (more when the display's clock is off) are single slips of one frame, seconds apart.
TEST(RefreshCadenceTest, FixedPatternsWithRareSlips) {
  const struct {
    double hz;
    size_t q;
    int64_t p;
  } patterns[] = {{60, 6, 7}, {75, 15, 14}, {120, 12, 7}};
  for (const auto& pattern : patterns) {
    for (const double drift : {-0.001, 0.0, 0.0004}) {
      SCOPED_TRACE(testing::Message() << pattern.hz << " Hz, drift " << drift);
      SimulatedDisplay display{pattern.hz, drift, 5'000'000, 2'000'000};
      const std::vector<int64_t> steps =
          Steps(Present(display, RefreshCadence::Mode::kExact, 60), 0);
      // The runs of q refreshes that do not move the show by p, grouped into slips.
      std::vector<size_t> slips;
      for (size_t i = 0; i + pattern.q <= steps.size(); ++i) {
        int64_t sum = 0;
        for (size_t j = i; j < i + pattern.q; ++j) sum += steps[j];
        if (sum == pattern.p) continue;
        ASSERT_LE(std::abs(sum - pattern.p), 1) << i;
        if (slips.empty() || i >= slips.back() + pattern.q) slips.push_back(i);
      }
      // A display 0.1 % slow shows 69.93 frames a second: a slip every 6.4 s.
      const double per_second = std::abs(kShowHz - 70 * (1 + drift));
      EXPECT_NEAR(static_cast<double>(slips.size()), 60 * per_second, 2.0);
      for (size_t k = 1; k < slips.size(); ++k) {
        EXPECT_GT(slips[k] - slips[k - 1], static_cast<size_t>(pattern.hz * 2)) << "slips apart";
      }
    }
  }
}

// How long each frame is shown at the higher rates: 75 Hz one or two refreshes, 120 Hz one or
// two (12 refreshes for 7 frames), 144 Hz two, every 19th or 20th frame three.
TEST(RefreshCadenceTest, HowLongEachFrameIsShownAtHigherRates) {
  const struct {
    double hz;
    std::vector<int64_t> shown_for;  // refreshes a frame may be shown for
  } cases[] = {{75, {1, 2}}, {120, {1, 2}}, {144, {2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    SimulatedDisplay display{c.hz, 0.0, 1'000'000, 1'500'000};
    const auto choices = Present(display, RefreshCadence::Mode::kExact, 30);
    std::map<int64_t, int64_t> shown;  // frame -> refreshes
    for (size_t i = static_cast<size_t>(c.hz); i < choices.size(); ++i) ++shown[choices[i].frame];
    shown.erase(shown.begin());
    shown.erase(std::prev(shown.end()));
    int64_t total = 0, frames = 0;
    for (const auto& [frame, refreshes] : shown) {
      ASSERT_TRUE(std::find(c.shown_for.begin(), c.shown_for.end(), refreshes) != c.shown_for.end())
          << "frame " << frame << " shown for " << refreshes;
      total += refreshes;
      ++frames;
    }
    // Skipped frames (the slips at 75 and 120 Hz) are not in the map.
    EXPECT_NEAR(static_cast<double>(total) / static_cast<double>(frames), c.hz / kShowHz, 0.01);
  }
}

// Smooth: each refresh mixes the two frames around its moment, so the show moves by the same
// 1.168 frames at every refresh of a 60 Hz display (the scroller's 2 pixels a frame become
// 2.34 a refresh), whatever the jitter of the refresh times.
TEST(RefreshCadenceTest, SmoothMovesTheShowByTheSameAmountEveryRefresh) {
  for (const double hz : {60.0, 75.0, 144.0}) {
    SCOPED_TRACE(hz);
    SimulatedDisplay display{hz, 0.0002, 4'000'000, 2'000'000};
    const auto choices = Present(display, RefreshCadence::Mode::kSmooth, 30);
    const double per_refresh = kShowHz / (hz * 1.0002) * RefreshCadence::kWeightOne;
    for (size_t i = 200; i < choices.size(); ++i) {
      ASSERT_LT(choices[i].weight, RefreshCadence::kWeightOne);
      const auto at = [&](size_t j) {
        return static_cast<double>(choices[j].frame) * RefreshCadence::kWeightOne +
               choices[j].weight;
      };
      // One step of the weight's rounding either way.
      ASSERT_NEAR(at(i) - at(i - 1), per_refresh, 1.5) << i;
    }
  }
}

// The weight is the share of the later frame by time: a refresh right at a frame's moment shows
// that frame alone, half way between two frames shows both equally.
TEST(RefreshCadenceTest, SmoothWeightsFollowTheRefreshMoment) {
  const pc::Nanoseconds frame = pc::Vga::RetraceStart(101) - pc::Vga::RetraceStart(100);
  for (const auto& [offset, weight] : std::vector<std::pair<pc::Nanoseconds, uint32_t>>{
           {0, 0}, {frame / 4, 64}, {frame / 2, 128}, {frame * 3 / 4, 192}}) {
    RefreshCadence cadence(60, RefreshCadence::Mode::kSmooth);
    // 2.25 frames behind the clock: the moment of retrace 100 is shown a quarter frame after
    // retrace 102.
    const RefreshCadence::Choice c = cadence.At(pc::Vga::RetraceStart(102) + frame / 4 + offset);
    // To a dot's rounding: right at retrace 100 may read as all of 100 or 255/256 of it.
    EXPECT_NEAR(static_cast<double>(c.frame * RefreshCadence::kWeightOne + c.weight),
                100.0 * RefreshCadence::kWeightOne + weight, 1.0)
        << offset;
  }
  RefreshCadence exact(60, RefreshCadence::Mode::kExact);
  EXPECT_EQ(exact.At(pc::Vga::RetraceStart(102) + frame / 2).weight, 0u);
}

}  // namespace
}  // namespace host
