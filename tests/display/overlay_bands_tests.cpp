#include <gtest/gtest.h>

#include <vector>

#include "display/overlay_bands.h"

namespace display {
namespace {

struct Band {
  int row, rows;
};

// Bands go into the list in screen order, apart from one another and on the screen; any other
// is refused and leaves the list as it was.
TEST(OverlayBands, TakesBandsApartAndOnTheScreenInScreenOrder) {
  struct Case {
    const char* name;
    std::vector<Band> added;
    Band next;
    bool taken;
    std::vector<int> rows;  // the first rows of the list afterwards
  };
  const Case cases[] = {
      {"first band", {}, {172, 17}, true, {172}},
      {"above another", {{172, 17}}, {20, 10}, true, {20, 172}},
      {"between two", {{172, 17}, {20, 10}}, {60, 12}, true, {20, 60, 172}},
      {"touching below", {{172, 17}}, {189, 11}, true, {172, 189}},
      {"overlapping the end", {{172, 17}}, {188, 5}, false, {172}},
      {"overlapping the start", {{172, 17}}, {160, 13}, false, {172}},
      {"inside another", {{150, 40}}, {160, 2}, false, {150}},
      {"past the bottom", {}, {190, 11}, false, {}},
      {"above the top", {}, {-1, 5}, false, {}},
      {"empty", {}, {10, 0}, false, {}},
      {"more rows than kept", {{0, 40}}, {100, OverlayBands::kMaxRows - 39}, false, {0}},
      {"list full", {{0, 1}, {10, 1}, {20, 1}, {30, 1}}, {40, 1}, false, {0, 10, 20, 30}},
  };
  for (const Case& c : cases) {
    OverlayBands bands;
    for (const Band& band : c.added) ASSERT_TRUE(bands.Add(band.row, band.rows)) << c.name;
    EXPECT_EQ(bands.Add(c.next.row, c.next.rows), c.taken) << c.name;
    std::vector<int> rows;
    for (int n = 0; n < bands.count(); ++n) rows.push_back(bands.band(n).row);
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

// Keep takes only the rows asked for, from each band, and leaves the rest as they were kept
// before; Kept finds them by screen row whatever order the bands came in.
TEST(OverlayBands, KeepsTheBandsRowsAskedFor) {
  if (!kVectorUnit) GTEST_SKIP() << "only a frame made from the last picture keeps rows";
  OverlayBands bands;
  ASSERT_TRUE(bands.Add(172, 17));
  ASSERT_TRUE(bands.Add(20, 10));
  std::vector<uint8_t> frame(kPictureBytes);
  auto paint = [&](uint8_t base) {
    for (int row = 0; row < ScreenHeight; ++row) {
      for (int x = 0; x < ScreenWidth; ++x) {
        frame[static_cast<size_t>(row * ScreenWidth + x)] = static_cast<uint8_t>(base + row);
      }
    }
  };
  paint(0);
  bands.Keep(frame.data(), 0, ScreenHeight - 1);
  paint(100);
  bands.Keep(frame.data(), 25, 180);  // rows 25..29 and 172..180
  struct Row {
    int band, row;
    uint8_t value;
  };
  for (const Row r : {Row{0, 20, 20}, Row{0, 24, 24}, Row{0, 25, 125}, Row{0, 29, 129},
                      Row{1, 172, 100 + 172 - 256}, Row{1, 180, 100 + 180 - 256}, Row{1, 181, 181},
                      Row{1, 188, 188}}) {
    const uint8_t* kept = bands.Kept(r.band, r.row);
    EXPECT_EQ(kept[0], r.value) << r.row;
    EXPECT_EQ(kept[ScreenWidth - 1], r.value) << r.row;
  }
}

}  // namespace
}  // namespace display
