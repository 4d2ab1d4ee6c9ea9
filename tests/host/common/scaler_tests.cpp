// The picture at 4:3 as the window shows it: where it lands, which rows mix, and by how much.
#include <gtest/gtest.h>

#include <vector>

#include "host/common/scaler.h"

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
