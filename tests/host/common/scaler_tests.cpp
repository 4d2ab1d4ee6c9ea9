// The CPU scaler of the window and the recording: where the picture lands at 4:3, which rows mix
// and by how much, and every pixel against the exact average of the picture area under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/common/scaler.h"
#include "pc/vga.h"
#include "support/monitor_picture.h"

namespace {

constexpr size_t kW = host::kPictureWidth;
constexpr size_t kH = host::kPictureHeight;

std::vector<uint32_t> Scaled(host::Scaler& scaler, const std::vector<uint32_t>& source) {
  std::vector<uint32_t> out(scaler.pixel_count(), 0x12345678u);
  scaler.Scale(source.data(), out.data());
  return out;
}

uint32_t Grey(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }

TEST(Scaler, ThePictureTakesTheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width, height, x, y, view_width, view_height;
  };
  const Case cases[] = {
      {1280, 960, 0, 0, 1280, 960},    {320, 240, 0, 0, 320, 240}, {1920, 1080, 240, 0, 1440, 1080},
      {1000, 1000, 0, 125, 1000, 750}, {100, 50, 16, 0, 67, 50},   {1, 1, 0, 0, 1, 1},
      {641, 480, 0, 0, 640, 480},      {640, 481, 0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const host::Scaler scaler(c.width, c.height);
    EXPECT_EQ(scaler.view_x(), c.x);
    EXPECT_EQ(scaler.view_y(), c.y);
    EXPECT_EQ(scaler.view_width(), c.view_width);
    EXPECT_EQ(scaler.view_height(), c.view_height);
  }
}

// Source rows 0, 1, 2 are grey 255, 0, 100. At 960 lines each source row is 4.8 output rows:
// rows 0-3 are row 0, row 4 is 0.8 of row 0 and 0.2 of row 1, rows 5-8 row 1, row 9 is
// 0.6 of row 1 and 0.4 of row 2. At 240 lines (1.2 a row): row 1 is 0.2 of row 0 and 0.8 of
// row 1, rows 2 and 3 both 0.6 of row 2.
TEST(Scaler, RowsInsideOneSourceRowAreThatRowAndBoundaryRowsMixByArea) {
  std::vector<uint32_t> source(kW * kH, Grey(0));
  for (size_t x = 0; x < kW; ++x) {
    source[x] = Grey(255);
    source[2 * kW + x] = Grey(100);
  }
  struct Case {
    int width, height, row;
    uint32_t grey;
  };
  const Case cases[] = {
      {1280, 960, 0, 255}, {1280, 960, 3, 255}, {1280, 960, 4, 204},  {1280, 960, 5, 0},
      {1280, 960, 8, 0},   {1280, 960, 9, 40},  {1280, 960, 10, 100}, {320, 240, 0, 255},
      {320, 240, 1, 51},   {320, 240, 2, 60},   {320, 240, 3, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " lines, row " + std::to_string(c.row));
    host::Scaler scaler(c.width, c.height);
    const auto out = Scaled(scaler, source);
    for (int x = 0; x < c.width; x += 37) {
      ASSERT_EQ(out[static_cast<size_t>(c.row * c.width + x)], Grey(c.grey)) << "x " << x;
    }
  }
}

TEST(Scaler, ColumnsAtWholeMultiplesStaySharpAndComponentsStayApart) {
  std::vector<uint32_t> source(kW * kH, 0xFF000000u);
  for (size_t y = 0; y < kH; ++y) {
    source[y * kW + 1] = 0xFFFF8001u;
    source[y * kW + 2] = 0xFF00FF00u;
  }
  host::Scaler scaler(1280, 960);
  const auto out = Scaled(scaler, source);
  for (int y = 0; y < 960; y += 53) {
    const uint32_t* row = &out[static_cast<size_t>(y) * 1280];
    for (int x = 0; x < 4; ++x) EXPECT_EQ(row[x], 0xFF000000u);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(row[x], 0xFFFF8001u);
    for (int x = 8; x < 12; ++x) EXPECT_EQ(row[x], 0xFF00FF00u);
    EXPECT_EQ(row[12], 0xFF000000u);
  }
}

// Whatever the size, a plain picture stays that colour inside the view and the bars are black.
TEST(Scaler, PlainPictureStaysPlainAndBarsAreBlackAtAnySize) {
  const std::vector<uint32_t> source(kW * kH, 0xFF3A7FC1u);
  const int sizes[][2] = {{333, 217}, {160, 120}, {1920, 1080}, {997, 1301}, {7, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    host::Scaler scaler(size[0], size[1]);
    const auto out = Scaled(scaler, source);
    for (int y = 0; y < size[1]; ++y) {
      for (int x = 0; x < size[0]; ++x) {
        const bool inside = x >= scaler.view_x() && x < scaler.view_x() + scaler.view_width() &&
                            y >= scaler.view_y() && y < scaler.view_y() + scaler.view_height();
        ASSERT_EQ(out[static_cast<size_t>(y * size[0] + x)], inside ? 0xFF3A7FC1u : 0xFF000000u)
            << x << "," << y;
      }
    }
  }
}

TEST(Scaler, EmptyOutputIsRefused) {
  EXPECT_THROW(host::Scaler(0, 240), std::invalid_argument);
  EXPECT_THROW(host::Scaler(320, -1), std::invalid_argument);
}

}  // namespace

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

// The length that picture pixel i and output pixel j share along an axis, on the scale where
// picture pixel i covers [i * view, (i + 1) * view) and output pixel j [j * picture, (j + 1) *
// picture): a whole number, and the lengths of one output pixel add up to `picture`.
int64_t Overlap(int64_t i, int64_t j, int64_t picture, int64_t view) {
  return std::max<int64_t>(
      0, std::min((i + 1) * view, (j + 1) * picture) - std::max(i * view, j * picture));
}

// Component c (16 red, 8 green, 0 blue) of output pixel (x, y) of a view: the exact average of
// the picture area under it, rounded once to the nearest (halves up), pixel by pixel.
int Reference(const std::vector<uint32_t>& picture, const ViewRect& view, int x, int y, int shift) {
  constexpr int64_t kArea = 320 * 200;
  // The picture pixels under output pixel j: from j * picture / view to ((j + 1) * picture - 1)
  // / view.
  const auto under = [](int64_t j, int64_t picture, int64_t view) {
    return std::pair{j * picture / view, ((j + 1) * picture - 1) / view};
  };
  const auto [top, bottom] = under(y, 200, view.height);
  const auto [left, right] = under(x, 320, view.width);
  int64_t sum = 0;
  for (int64_t py = top; py <= bottom; ++py) {
    const int64_t h = Overlap(py, y, 200, view.height);
    for (int64_t px = left; px <= right; ++px) {
      const int64_t w = Overlap(px, x, 320, view.width);
      sum += w * h * ((picture[static_cast<size_t>(py * 320 + px)] >> shift) & 0xFF);
    }
  }
  return static_cast<int>((sum + kArea / 2) / kArea);
}

// Views taller and shorter than the picture (two rows mixed, or many), widths that are whole
// multiples of the picture's and widths that are not.
TEST(ScalerArea, EveryPixelIsTheAverageOfThePictureUnderItInsideBlackBars) {
  const auto picture = Picture();
  struct Size {
    int width, height;
  };
  for (const Size size :
       {Size{320, 240}, Size{960, 720}, Size{1000, 700}, Size{1280, 720}, Size{1366, 768},
        Size{640, 600}, Size{200, 150}, Size{100, 40}, Size{3, 2}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    Scaler scaler(size.width, size.height);
    const ViewRect view = scaler.view();
    EXPECT_EQ(view, AspectFit(size.width, size.height));
    const int pitch = size.width + 7;  // rows with a gap, which stays untouched
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * static_cast<size_t>(size.height),
                              0x12345678u);
    scaler.Scale(picture.data(), out.data(), static_cast<size_t>(pitch));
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
            ASSERT_EQ(static_cast<int>((got >> shift) & 0xFF),
                      Reference(picture, view, x - view.x, y - view.y, shift))
                << x << "," << y << " bits " << shift;
          }
        }
      }
    }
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

// Video memory with plain runs (as most of the show is) and lone pixels between them, and a DAC
// of all 6-bit values.
struct IndexedPicture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels);
  std::array<pc::Rgb6, 256> dac{};
};

IndexedPicture Indexed() {
  IndexedPicture p;
  uint32_t seed = 777;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (size_t i = 0; i < p.pixels.size();) {
    const auto index = static_cast<uint8_t>(next());
    for (size_t run = next() % 9 == 0 ? 40 : 1 + next() % 3; run > 0 && i < p.pixels.size(); --run)
      p.pixels[i++] = index;
  }
  for (auto& c : p.dac) {
    c = {static_cast<uint8_t>(next() % 64), static_cast<uint8_t>(next() % 64),
         static_cast<uint8_t>(next() % 64)};
  }
  return p;
}

// The window's one pass from colour indexes gives the pixels of expanding the picture through
// the palette and scaling it, at widths that are whole multiples of the picture's and widths
// that are not, taller and shorter than the picture, whole rows and parts of rows.
TEST(ScalerIndexed, OnePassFromIndexesEqualsExpandingThenScaling) {
  const IndexedPicture picture = Indexed();
  const auto palette = pc::Vga::ToArgbPalette(picture.dac);
  const auto expanded = testing_support::MonitorPicture(picture.pixels.data(), picture.dac);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{320, 240}, Size{640, 480}, Size{960, 720}, Size{1280, 720},
                          Size{1920, 1080}, Size{1000, 700}, Size{1366, 768}, Size{641, 481},
                          Size{200, 150}, Size{100, 40}, Size{3, 2}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    Scaler scaler(size.width, size.height);
    const auto want = Scaled(scaler, expanded);
    const auto w = static_cast<size_t>(size.width);
    std::vector<uint32_t> got(want.size(), 0x12345678u);
    for (int row = 0; row < size.height; ++row) {
      scaler.ScaleRow(picture.pixels.data(), palette.data(), row, 0, size.width,
                      &got[static_cast<size_t>(row) * w]);
    }
    ASSERT_EQ(got, want);

    // Parts of rows: only columns [begin, end) are written.
    std::vector<uint32_t> part(w, 0x12345678u);
    for (int row = 0; row < size.height; row += 7) {
      const int begin = (row * 13) % size.width;
      const int end = std::min(size.width, begin + 1 + (row * 29) % size.width);
      std::fill(part.begin(), part.end(), 0x12345678u);
      scaler.ScaleRow(picture.pixels.data(), palette.data(), row, begin, end, part.data());
      for (int x = 0; x < size.width; ++x) {
        const uint32_t expect = x >= begin && x < end
                                    ? want[static_cast<size_t>(row) * w + static_cast<size_t>(x)]
                                    : 0x12345678u;
        ASSERT_EQ(part[static_cast<size_t>(x)], expect) << "row " << row << " x " << x;
      }
    }
  }
}

}  // namespace
}  // namespace host
