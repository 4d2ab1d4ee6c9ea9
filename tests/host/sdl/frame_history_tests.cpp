#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/sdl/frame_history.h"

namespace host {
namespace {

std::array<uint8_t, kPicturePixels> Filled(uint8_t index) {
  std::array<uint8_t, kPicturePixels> pixels;
  pixels.fill(index);
  return pixels;
}

// A refresh asks for a frame by number: it gets that one, or the newest before it when that one
// was never written, and never a newer one.
TEST(FrameHistoryTest, ReadsTheFrameAskedForOrTheNewestBefore) {
  FrameHistory history;
  Frame out;
  EXPECT_FALSE(history.Read(5, out)) << "nothing written yet";
  std::array<pc::Rgb6, 256> dac{};
  for (const int64_t retrace : {10, 11, 13}) {
    history.Write(retrace, Filled(static_cast<uint8_t>(retrace)).data(), dac);
  }
  const struct {
    int64_t asked;
    int64_t got;  // -1: none
  } cases[] = {{10, 10}, {11, 11}, {12, 11}, {13, 13}, {40, 13}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(history.Read(c.asked, out), c.got >= 0);
    if (c.got < 0) continue;
    EXPECT_EQ(out.retrace, c.got);
    EXPECT_EQ(out.pixels[123], c.got);
  }
  // Six are kept: frame 10 gives way to 16.
  history.Write(16, Filled(16).data(), dac);
  EXPECT_FALSE(history.Read(10, out));
}

// The main line writes while the window thread reads: every frame read is whole, one frame's
// pixels throughout.
TEST(FrameHistoryTest, FramesReadWhileWrittenAreWhole) {
  FrameHistory history;
  std::array<pc::Rgb6, 256> dac{};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int64_t retrace = 0; retrace < 3000; ++retrace) {
      history.Write(retrace, Filled(static_cast<uint8_t>(retrace)).data(), dac);
    }
    done = true;
  });
  Frame out;
  int reads = 0;
  while (!done || reads == 0) {
    if (!history.Read(1'000'000, out)) continue;
    ++reads;
    const auto expected = static_cast<uint8_t>(out.retrace);
    ASSERT_EQ(out.pixels.front(), expected);
    ASSERT_EQ(out.pixels.back(), expected);
  }
  writer.join();
}

// Mixing two frames: each channel by the weight, each frame through its own DAC.
TEST(FrameHistoryTest, MixesTwoPicturesByWeight) {
  Frame a, b;
  a.pixels = Filled(1);
  b.pixels = Filled(2);
  a.dac[1] = {63, 0, 20};  // 255, 0, 81
  b.dac[2] = {0, 63, 40};  // 0, 255, 162
  std::vector<uint32_t> out(kPicturePixels);
  const struct {
    uint32_t weight;
    uint32_t argb;
  } cases[] = {{0, 0xFFFF0051}, {256, 0xFF00FFA2}, {128, 0xFF7F7F79}, {64, 0xFFBF3F65}};
  for (const auto& c : cases) {
    MixPictures(a, b, c.weight, out.data());
    EXPECT_EQ(out.front(), c.argb) << c.weight;
    EXPECT_EQ(out.back(), c.argb) << c.weight;
  }
}

}  // namespace
}  // namespace host
