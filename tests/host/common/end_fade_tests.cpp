/*
 * Checks EndFade, which hands samples on but keeps back the last hold_frames() of them, 5 ms at
 * its rate, and on Finish writes those kept samples faded to zero. Through drives it as a writer
 * would: Pass in pieces, then one Finish. A real-time fade instead returns every sample at once,
 * delayed by the hold.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include "host/common/end_fade.h"

namespace host {
namespace {

// Feeds `input` through a fade in pieces of `piece` samples, then finishes it.
std::vector<int16_t> Through(EndFade& fade, const std::vector<int16_t>& input, size_t piece) {
  std::vector<int16_t> output, out;
  for (size_t at = 0; at < input.size(); at += piece) {
    const size_t n = std::min(piece, input.size() - at);
    out.resize(n);
    // Pass may return fewer samples than it was given, keeping the rest for the fade, so the piece
    // is trimmed to the count it returns.
    out.resize(fade.Pass(input.data() + at, n, out.data()));
    output.insert(output.end(), out.begin(), out.end());
  }
  // Finish writes at most hold_frames() samples, so the buffer is sized for a full hold.
  out.resize(fade.hold_frames());
  out.resize(fade.Finish(out.data()));
  output.insert(output.end(), out.begin(), out.end());
  return output;
}

TEST(EndFade, HandsOnEverySampleInPlaceAndFadesTheLastFiveMillisecondsToZero) {
  // A full-scale square wave: every sample is at the peak.
  std::vector<int16_t> input(48000 / 10);
  // A square wave with a period of 100 samples: 50 at +32767, then 50 at -32768.
  for (size_t i = 0; i < input.size(); ++i) input[i] = (i / 50) % 2 ? 32767 : -32768;
  for (size_t piece : {size_t{1}, size_t{7}, size_t{240}, size_t{512}, input.size()}) {
    EndFade fade(48000);
    ASSERT_EQ(fade.hold_frames(), 240u);
    const std::vector<int16_t> output = Through(fade, input, piece);
    ASSERT_EQ(output.size(), input.size()) << piece;
    const size_t fade_from = input.size() - 240;
    for (size_t i = 0; i < fade_from; ++i) ASSERT_EQ(output[i], input[i]) << piece << " at " << i;
    // 32768 is the magnitude of -32768, so the first faded sample can never fail this bound.
    int previous = 32768;
    for (size_t i = fade_from; i < output.size(); ++i) {
      const int level = std::abs(int{output[i]});
      EXPECT_LE(level, previous) << piece << " at " << i;  // never rises again
      EXPECT_EQ(output[i] < 0, input[i] < 0 && level > 0) << piece << " at " << i;
      previous = level;
    }
    // The first faded sample is at 239/240 of full scale, about 32630.
    EXPECT_GE(std::abs(int{output[fade_from]}), 32500) << piece;  // no step at its start
    EXPECT_EQ(output.back(), 0) << piece;
  }
}

TEST(EndFade, ARealTimeOutputHearsTheSoundAHoldLaterAndTheFadeAtTheEnd) {
  EndFade fade(8000, true);  // 40 samples held, silence at first
  std::vector<int16_t> samples(100);
  std::iota(samples.begin(), samples.end(), int16_t{1});
  ASSERT_EQ(fade.Pass(samples.data(), samples.size(), samples.data()), 100u);  // in place
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(samples[i], 0) << i;
  // Each output is the input 40 samples earlier, so output 40 is sample 1.
  for (size_t i = 40; i < 100; ++i) EXPECT_EQ(samples[i], static_cast<int16_t>(i - 39)) << i;
  std::vector<int16_t> tail(fade.hold_frames());
  ASSERT_EQ(fade.Finish(tail.data()), 40u);
  EXPECT_EQ(tail.front(), 61 * 39 / 40);  // sample 61 at 39/40 of its level
  EXPECT_EQ(tail.back(), 0);
  EXPECT_EQ(fade.Finish(tail.data()), 0u);  // nothing is held any more
}

TEST(EndFade, AShowShorterThanTheHoldStillEndsAtZero) {
  EndFade fade(48000);
  const std::vector<int16_t> input(100, 1000);
  const std::vector<int16_t> output = Through(fade, input, 30);
  ASSERT_EQ(output.size(), 100u);
  // With only 100 samples kept, the fade spans all of them: the first, at 99/100 of 1000, is 990.
  EXPECT_EQ(output.front(), 990);
  EXPECT_EQ(output.back(), 0);
}

}  // namespace
}  // namespace host
