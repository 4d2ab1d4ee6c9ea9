// The CPU scaler of the window and the recording: area averages of the picture, 4:3, black bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/common/scaler.h"

namespace host {
namespace {

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(320 * 200);
  uint32_t seed = 12345;
  for (auto& pixel : p) {
    seed = seed * 1103515245u + 12345u;
    pixel = 0xFF000000u | (seed >> 8);
  }
  return p;
}

// Component c (16 red, 8 green, 0 blue) of output pixel (x, y) of a view, as the exact average
// of the picture area under it, computed in floating point.
double Reference(const std::vector<uint32_t>& picture, const ViewRect& view, int x, int y,
                 int shift) {
  const double sx = 320.0 / view.width, sy = 200.0 / view.height;
  const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
  double sum = 0;
  for (int py = static_cast<int>(y0); py < std::min(200, static_cast<int>(std::ceil(y1))); ++py) {
    const double h = std::min<double>(py + 1, y1) - std::max<double>(py, y0);
    for (int px = static_cast<int>(x0); px < std::min(320, static_cast<int>(std::ceil(x1))); ++px) {
      const double w = std::min<double>(px + 1, x1) - std::max<double>(px, x0);
      sum += w * h * ((picture[static_cast<size_t>(py * 320 + px)] >> shift) & 0xFF);
    }
  }
  return sum / (sx * sy);
}

TEST(ScalerArea, EveryPixelIsTheAverageOfThePictureUnderItInsideBlackBars) {
  const auto picture = Picture();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{320, 240}, Size{960, 720}, Size{1000, 700}, Size{1280, 720},
                          Size{1366, 768}, Size{640, 600}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    Scaler scaler(size.width, size.height);
    const ViewRect view = scaler.view();
    EXPECT_EQ(view, AspectFit(size.width, size.height));
    const int pitch = size.width + 7;  // rows with a gap, which stays untouched
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * static_cast<size_t>(size.height),
                              0x12345678u);
    scaler.Scale(picture.data(), out.data(), static_cast<size_t>(pitch));
    int worst = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const uint32_t got = out[static_cast<size_t>(y * pitch + x)];
        if (x >= size.width) {
          ASSERT_EQ(got, 0x12345678u);
        } else if (x < view.x || x >= view.x + view.width || y < view.y ||
                   y >= view.y + view.height) {
          ASSERT_EQ(got, 0xFF000000u) << x << "," << y;
        } else {
          ASSERT_EQ(got >> 24, 0xFFu);
          for (int shift : {16, 8, 0}) {
            const double want = Reference(picture, view, x - view.x, y - view.y, shift);
            const int error = std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                       static_cast<int>(std::lround(want)));
            worst = std::max(worst, error);
          }
        }
      }
    }
    // One rounding of the exact average: off by one at most where the floating-point reference
    // lands on a half.
    EXPECT_LE(worst, 1);
  }
}

TEST(ScalerArea, WholeFactorsGiveEvenBlocksOfPixels) {
  const auto picture = Picture();
  Scaler scaler(960, 720);  // 3 columns per picture pixel, 3.6 rows
  std::vector<uint32_t> out(960 * 720);
  scaler.Scale(picture.data(), out.data());
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      ASSERT_EQ(out[static_cast<size_t>(y * 960 + x)],
                out[static_cast<size_t>(y * 960 + x / 3 * 3)]);
    }
  }
  // Rows 0 to 2 lie inside picture row 0: its pixels as they are.
  for (int x = 0; x < 960; x += 3) {
    const uint32_t p = picture[static_cast<size_t>(x / 3)];
    EXPECT_EQ(out[static_cast<size_t>(x)], p);
    EXPECT_EQ(out[static_cast<size_t>(2 * 960 + x)], p);
  }
}

}  // namespace
}  // namespace host
