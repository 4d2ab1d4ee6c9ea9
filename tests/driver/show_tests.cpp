// The whole show on the virtual clock: golden digests of what the monitor shows, and the
// logo's 256-frame cycle once it has come down.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "driver/intro.h"
#include "host/headless/session.h"
#include "support/fnv1a.h"
#include "support/intro_program.h"

namespace {

using testing_support::Fnv1a;
// The golden digests below were taken from this start value (not FNV's offset basis).
constexpr uint64_t kShowDigestStart = 1469598103934665603ull;

// Runs the show for `frames` frames; `each` sees every retrace (frames, then the fade).
int RunShow(int64_t frames, const std::function<void(int64_t, const pc::Vga&)>& each,
            bool sound = true) {
  pc::MachineConfig config;
  config.sound = sound;
  host::HeadlessSession session(config);
  session.machine().runtime().set_output([](std::string_view) {});
  session.KeyDuringFrame(frames);
  session.on_retrace = each;
  return session.Run(testing_support::RunIntro);
}

TEST(Show, PictureDigestOfTheFirstFramesAndTheFade) {
  // Any change to any effect, the palette, the order of drawing or the pacing moves this
  // number; when the change is meant, print the new value and update it here.
  uint64_t hash = kShowDigestStart;
  int64_t shown = 0;
  const int code = RunShow(420, [&](int64_t, const pc::Vga& vga) {
    ++shown;
    hash = Fnv1a(vga.video_memory(), 64000, hash);
    for (const pc::Rgb6& c : vga.dac()) {
      const uint8_t rgb[3] = {c.red, c.green, c.blue};
      hash = Fnv1a(rgb, 3, hash);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, 420 + 64);
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  EXPECT_STREQ(text, "666dc131a380109e");
}

TEST(Show, TheSoundCardDoesNotChangeThePicture) {
  std::vector<uint64_t> with, without;
  RunShow(100, [&](int64_t, const pc::Vga& v) { with.push_back(Fnv1a(v.video_memory(), 64000)); });
  RunShow(
      100, [&](int64_t, const pc::Vga& v) { without.push_back(Fnv1a(v.video_memory(), 64000)); },
      false);
  EXPECT_EQ(with, without);
}

// Each frame is made from the last picture, which the intro keeps; made from a cleared picture
// instead, through the drop, a whole cycle of the logo and the scroller's text, every frame is
// the same, the buffer's spare byte included.
TEST(Show, FramesFromTheLastPictureEqualFramesFromAClearOne) {
  constexpr int kFrames = 300 + 256 + 40;
  std::vector<uint64_t> digests[2];
  for (int forget = 0; forget < 2; ++forget) {
    host::HeadlessSession session{pc::MachineConfig{}};
    pc::Machine& machine = session.machine();
    machine.Run([&] {
      driver::Intro intro(machine);
      intro.StartUp();
      for (int f = 0; f < kFrames; ++f) {
        if (forget == 1) intro.ForgetPicture();
        intro.ComposeFrame();
        digests[forget].push_back(Fnv1a(intro.FrameBuffer, display::kFrameBufferBytes));
      }
    });
  }
  ASSERT_EQ(digests[0].size(), static_cast<size_t>(kFrames));
  for (size_t f = 0; f < digests[0].size(); ++f) {
    ASSERT_EQ(digests[0][f], digests[1][f]) << "frame " << f;
  }
}

TEST(Show, LogoRepeatsEvery256FramesOnceItHasComeDown) {
  // Indexes 1..5 come from the logo alone; the scroller rows are left out, since the text
  // covers the logo there. From frame 305 all five stored poses are past the drop.
  constexpr int64_t kFirst = 305, kCount = 40;
  std::vector<std::vector<uint8_t>> logo;
  RunShow(kFirst + 256 + kCount, [&](int64_t n, const pc::Vga& vga) {
    if (vga.mode() != 0x13 || n < kFirst) return;
    std::vector<uint8_t> mask(64000, 0);
    for (size_t i = 0; i < mask.size(); ++i) {
      const size_t row = i / 320;
      const uint8_t v = vga.video_memory()[i];
      if ((row < 172 || row > 188) && v >= 1 && v <= 5) mask[i] = v;
    }
    logo.push_back(std::move(mask));
  });
  ASSERT_GE(logo.size(), static_cast<size_t>(256 + kCount));
  for (size_t k = 0; k < kCount; ++k) {
    EXPECT_EQ(logo[k], logo[k + 256]) << "frame " << kFirst + static_cast<int64_t>(k);
    EXPECT_NE(logo[k], logo[k + 1]) << "the logo moves every frame";
  }
}

}  // namespace
