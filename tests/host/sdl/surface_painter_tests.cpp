// The window's CPU drawing: after every picture the image is the whole picture scaled, though
// only the rows that show a change were drawn and handed on, and none for an unchanged picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/sdl/surface_painter.h"
#include "support/monitor_picture.h"

namespace host {
namespace {

constexpr uint32_t kUntouched = 0x12345678u;

// What the image must hold: the picture expanded through the DAC and scaled, bars included.
std::vector<uint32_t> Want(const Picture& p, int width, int height) {
  const std::vector<uint32_t> argb = testing_support::MonitorPicture(p.pixels.data(), p.dac);
  Scaler scaler(width, height);
  std::vector<uint32_t> out(scaler.pixel_count());
  scaler.Scale(argb.data(), out.data());
  return out;
}

class SurfacePainterTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  SurfacePainterTest() : width_(GetParam().first), height_(GetParam().second) {
    image_.assign(static_cast<size_t>(pitch()) * static_cast<size_t>(height_), kUntouched);
    painter_.Resize(width_, height_);
    uint32_t seed = 99;
    for (auto& c : picture_.dac) {
      seed = seed * 1103515245u + 12345u;
      c = {static_cast<uint8_t>(seed >> 10 & 63), static_cast<uint8_t>(seed >> 17 & 63),
           static_cast<uint8_t>(seed >> 24 & 63)};
    }
    // Bands of colour with a few lone pixels, as the show's starry sky.
    for (size_t i = 0; i < kPicturePixels; ++i) {
      picture_.pixels[i] = static_cast<uint8_t>(i / 3200 + (i % 997 == 0 ? 100 : 0));
    }
  }

  int pitch() const { return width_ + 5; }  // a gap after each row, never written

  // Paints `next` and checks the image against the whole picture scaled, that the rectangles
  // cover every pixel that changed, and that each of their rows shows a changed picture row.
  // Returns the rectangles.
  std::vector<ViewRect> Paint(const Picture& next) {
    const std::vector<uint32_t> before = shown_;
    const std::vector<ViewRect> rects =
        painter_.Paint(next, image_.data(), static_cast<size_t>(pitch()));
    shown_ = Want(next, width_, height_);
    Check(rects, before);
    // The picture rows whose colours changed; an output row may be handed on only when it
    // shows one of them.
    bool changed[kPictureHeight] = {};
    for (size_t i = 0; i < kPicturePixels; ++i) {
      changed[i / kPictureWidth] |=
          pc::Vga::ToArgb(next.dac[next.pixels[i]]) != pc::Vga::ToArgb(last_.dac[last_.pixels[i]]);
    }
    Scaler scaler(width_, height_);
    for (const ViewRect& r : rects) {
      for (int row = r.y; row < r.y + r.height; ++row) {
        const Interval shows = scaler.PictureRows(row);
        bool may_change = before.empty();
        for (int y = shows.begin; y < shows.end; ++y) may_change |= changed[y];
        EXPECT_TRUE(may_change) << "row " << row << " was handed on";
      }
    }
    last_ = next;
    return rects;
  }

  void Check(const std::vector<ViewRect>& rects, const std::vector<uint32_t>& before) {
    std::vector<bool> covered(shown_.size(), false);
    for (const ViewRect& r : rects) {
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_GT(r.width, 0);
      ASSERT_GT(r.height, 0);
      ASSERT_LE(r.x + r.width, width_);
      ASSERT_LE(r.y + r.height, height_);
      for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) covered[Index(x, y, width_)] = true;
      }
    }
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < pitch(); ++x) {
        const uint32_t got = image_[Index(x, y, pitch())];
        if (x >= width_) {
          ASSERT_EQ(got, kUntouched) << "past the row's end at " << x << "," << y;
          continue;
        }
        const size_t i = Index(x, y, width_);
        ASSERT_EQ(got, shown_[i]) << x << "," << y;
        if (before.empty() || before[i] != shown_[i]) {
          ASSERT_TRUE(covered[i]) << "changed but not handed on: " << x << "," << y;
        }
      }
    }
  }

  static size_t Index(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }

  int width_, height_;
  std::vector<uint32_t> image_;
  std::vector<uint32_t> shown_;  // the scaled picture the image should hold
  SurfacePainter painter_;
  Picture picture_;
  Picture last_;
};

TEST_P(SurfacePainterTest, DrawsOnlyWhatChangedAndTheImageIsAlwaysTheWholePicture) {
  // The first picture: all of the image.
  auto rects = Paint(picture_);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (ViewRect{0, 0, width_, height_}));

  EXPECT_TRUE(Paint(picture_).empty()) << "the same picture again";

  struct Change {
    const char* what;
    std::function<void(Picture&)> apply;
  };
  const Change changes[] = {
      {"one pixel in the middle", [](Picture& p) { p.pixels[100 * 320 + 160] ^= 1; }},
      {"the first and last pixels",
       [](Picture& p) {
         p.pixels[0] = 250;
         p.pixels[kPicturePixels - 1] = 251;
       }},
      {"the right edge of one row", [](Picture& p) { p.pixels[57 * 320 + 319] = 7; }},
      {"stars across the sky",
       [](Picture& p) {
         for (size_t i = 123; i < kPicturePixels; i += 4567) p.pixels[i] = static_cast<uint8_t>(i);
       }},
      {"two neighbouring rows, far apart in each",
       [](Picture& p) {
         p.pixels[80 * 320 + 3] = 201;
         p.pixels[81 * 320 + 300] = 202;
       }},
      {"a band of rows", [](Picture& p) { std::fill_n(&p.pixels[172 * 320], 17 * 320, 9); }},
      {"a colour the picture shows",
       [](Picture& p) {
         p.dac[3] = {63, 0, 0};
       }},
      {"a colour nobody shows",
       [](Picture& p) {
         p.dac[222] = {1, 2, 3};
       }},
      {"a pixel to another index of the same colour",
       [](Picture& p) {
         p.dac[240] = p.dac[p.pixels[150 * 320 + 10]];
         p.pixels[150 * 320 + 10] = 240;
       }},
      {"every colour darker (a fade)",
       [](Picture& p) {
         for (auto& c : p.dac) c = {static_cast<uint8_t>(c.red / 2), c.green, c.blue};
       }},
      {"the whole picture", [](Picture& p) { std::fill(p.pixels.begin(), p.pixels.end(), 1); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Picture next = last_;
    change.apply(next);
    Paint(next);
    if (HasFatalFailure()) return;
  }
  Picture unused = last_;
  unused.dac[222] = {9, 9, 9};  // an index no pixel holds
  EXPECT_TRUE(Paint(unused).empty()) << "a colour nobody shows";

  // The image lost its contents: all of it again, from the last picture.
  std::fill(image_.begin(), image_.end(), kUntouched);
  for (int y = 0; y < height_; ++y) std::fill_n(&image_[Index(0, y, pitch())], width_, 0u);
  rects = painter_.Repaint(image_.data(), static_cast<size_t>(pitch()));
  ASSERT_EQ(rects.size(), 1u);
  Check(rects, {});
}

INSTANTIATE_TEST_SUITE_P(Sizes, SurfacePainterTest,
                         ::testing::Values(std::pair{960, 720}, std::pair{1280, 720},
                                           std::pair{1000, 700}, std::pair{320, 240},
                                           std::pair{250, 100}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace host
