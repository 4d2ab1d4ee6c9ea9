// Pictures as the encoder takes them: the colour conversion against BT.709's own formula, and the
// 4:2:0 planes against the RGB picture the window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/record/yuv.h"
#include "support/monitor_picture.h"

namespace {

// BT.709 from its definition: E'Y = 0.2126 R + 0.7152 G + 0.0722 B; Cb and Cr the scaled colour
// differences; limited range 8 bits.
host::YCbCr Reference(uint32_t argb) {
  const double r = ((argb >> 16) & 0xFF) / 255.0;
  const double g = ((argb >> 8) & 0xFF) / 255.0;
  const double b = (argb & 0xFF) / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double cb = (b - y) / 1.8556;
  const double cr = (r - y) / 1.5748;
  return {static_cast<uint8_t>(std::lround(16 + 219 * y)),
          static_cast<uint8_t>(std::lround(128 + 224 * cb)),
          static_cast<uint8_t>(std::lround(128 + 224 * cr))};
}

TEST(YCbCr, KnownColours) {
  EXPECT_EQ(host::ToYCbCr(0xFF000000u), (host::YCbCr{16, 128, 128}));
  EXPECT_EQ(host::ToYCbCr(0xFFFFFFFFu), (host::YCbCr{235, 128, 128}));
  EXPECT_EQ(host::ToYCbCr(0xFF808080u), (host::YCbCr{126, 128, 128}));
  EXPECT_EQ(host::ToYCbCr(0xFFFF0000u), (host::YCbCr{63, 102, 240}));
  EXPECT_EQ(host::ToYCbCr(0xFF0000FFu), (host::YCbCr{32, 240, 118}));
}

// Every colour the DAC can make, within one step of the formula; greys exactly colourless.
TEST(YCbCr, EveryDacColourFollowsTheFormula) {
  for (int r = 0; r < 64; ++r) {
    for (int g = 0; g < 64; ++g) {
      for (int b = 0; b < 64; ++b) {
        const uint32_t argb = pc::Vga::ToArgb(
            {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        const host::YCbCr got = host::ToYCbCr(argb), want = Reference(argb);
        ASSERT_LE(std::abs(got.y - want.y), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(got.cb - want.cb), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(got.cr - want.cr), 1) << r << "," << g << "," << b;
        if (r == g && g == b) {
          ASSERT_EQ(got.cb, 128);
          ASSERT_EQ(got.cr, 128);
        }
      }
    }
  }
}

// The planes equal the window's RGB picture converted pixel by pixel (Y') and by the mean of each
// 2 x 2 block (Cb, Cr), give or take the rounding of the two orders.
TEST(Yuv420Scaler, PlanesAreTheWindowPictureConverted) {
  host::Picture picture;
  auto& pixels = picture.pixels;
  auto& dac = picture.dac;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (auto& c : dac) {
    c = {static_cast<uint8_t>(next() >> 26), static_cast<uint8_t>(next() >> 26),
         static_cast<uint8_t>(next() >> 26)};
  }
  // Blocks of a few pixels, so that most output pixels lie inside one of them.
  for (size_t y = 0; y < 200; ++y) {
    for (size_t x = 0; x < 320; ++x) {
      pixels[y * 320 + x] = static_cast<uint8_t>(((x / 3) * 7 + (y / 2) * 13) & 0xFF);
    }
  }
  for (const auto& size : {std::array{320, 240}, std::array{640, 480}, std::array{1280, 960}}) {
    const int w = size[0], h = size[1];
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    host::Yuv420Scaler yuv(w, h);
    std::vector<uint8_t> frame(yuv.frame_bytes());
    yuv.Scale(picture, frame.data());

    const std::vector<uint32_t> argb = testing_support::MonitorPicture(pixels.data(), dac);
    std::vector<uint32_t> rgb(static_cast<size_t>(w * h));
    host::Scaler scaler(w, h);
    scaler.Scale(argb.data(), rgb.data());
    const size_t n = rgb.size();
    for (size_t i = 0; i < n; ++i) {
      ASSERT_LE(std::abs(frame[i] - host::ToYCbCr(rgb[i]).y), 1) << i;
    }
    const size_t cw = static_cast<size_t>(w / 2);
    for (size_t cy = 0; cy < static_cast<size_t>(h / 2); ++cy) {
      for (size_t cx = 0; cx < cw; ++cx) {
        int cb = 0, cr = 0;
        for (size_t k : {size_t{0}, size_t{1}, size_t(w), size_t(w) + 1}) {
          const host::YCbCr c = host::ToYCbCr(rgb[2 * cy * static_cast<size_t>(w) + 2 * cx + k]);
          cb += c.cb;
          cr += c.cr;
        }
        const size_t at = cy * cw + cx;
        ASSERT_LE(std::abs(frame[n + at] * 4 - cb), 8) << cx << "," << cy;
        ASSERT_LE(std::abs(frame[n + n / 4 + at] * 4 - cr), 8) << cx << "," << cy;
      }
    }
  }
}

TEST(Yuv420Scaler, OnlyEvenFourByThreeSizes) {
  EXPECT_THROW(host::Yuv420Scaler(641, 480), std::invalid_argument);
  EXPECT_THROW(host::Yuv420Scaler(640, 479), std::invalid_argument);
  EXPECT_THROW(host::Yuv420Scaler(800, 500), std::invalid_argument);
  EXPECT_NO_THROW(host::Yuv420Scaler(960, 720));
}

}  // namespace
