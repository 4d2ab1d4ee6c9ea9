#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/overlay_bands.h"
#include "effects/logo/draw_line.h"
#include "effects/logo/logo.h"

namespace logo {
namespace {

constexpr std::size_t kPictureBytes = 320 * 200;

class LogoTrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logo_.BuildTables();
    logo_.ScaleLogo();
    logo_.PrimeTrail();
  }

  void ClearFrame() { std::fill(buffer_.begin(), buffer_.begin() + kPictureBytes, uint8_t{0}); }

  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kPictureBytes + 1);
  uint8_t* frame_ = buffer_.data();
  Logo logo_;
};

TEST_F(LogoTrailTest, PrimeTrailFillsAllFiveFramesWithTheStartPose) {
  EXPECT_EQ(logo_.TiltAngle, 127);
  EXPECT_EQ(logo_.TurnAngle, 127);
  EXPECT_EQ(logo_.RollAngle, 0);
  const TrailFrame& first = logo_.LogoTrail[0];
  EXPECT_NE(first, TrailFrame{});
  for (std::size_t n = 1; n < kTrailLength; ++n) {
    EXPECT_EQ(logo_.LogoTrail[n], first) << "frame " << n + 1;
  }
}

TEST_F(LogoTrailTest, ShiftTrailMovesEveryFrameOneBack) {
  for (std::size_t n = 0; n < kTrailLength; ++n) {
    logo_.LogoTrail[n].fill({static_cast<int16_t>(n + 1), 0, 0, 0});
  }
  logo_.ShiftTrail();
  const int16_t expected[] = {1, 1, 2, 3, 4};
  for (std::size_t n = 0; n < kTrailLength; ++n) {
    EXPECT_EQ(logo_.LogoTrail[n][157].x1, expected[n]) << "frame " << n + 1;
  }
}

TEST_F(LogoTrailTest, FirstFrameShowsFiveCoincidingCopiesInTheNewestColour) {
  // Let the logo come down far enough to be on screen, then start the trail again there.
  for (int frame = 1; frame <= 300; ++frame) logo_.AdvancePose();
  logo_.PrimeTrail();
  ClearFrame();
  logo_.DrawLogo(frame_);
  const auto set = std::count_if(buffer_.begin(), buffer_.begin() + kPictureBytes,
                                 [](uint8_t p) { return p != 0; });
  const auto newest = std::count(buffer_.begin(), buffer_.begin() + kPictureBytes, uint8_t{1});
  EXPECT_GT(set, 1000);
  EXPECT_EQ(newest, set);
  EXPECT_EQ(buffer_[kPictureBytes], 0) << "the spare byte is never drawn";
}

TEST_F(LogoTrailTest, DrawLogoDrawsIntoThePictureItIsGivenAlone) {
  std::vector<uint8_t> other(kPictureBytes + 1);
  for (int frame = 1; frame <= 300; ++frame) logo_.AdvancePose();
  ClearFrame();
  logo_.DrawLogo(other.data());
  EXPECT_GT(std::count(other.begin(), other.end(), uint8_t{1}), 0);
  EXPECT_EQ(std::count(buffer_.begin(), buffer_.end(), uint8_t{0}),
            static_cast<std::ptrdiff_t>(buffer_.size()));
}

// The composed picture is the five poses drawn alone, each pixel taking the colour of the newest
// pose that covers it; and somewhere the newest pose crosses an older one.
TEST_F(LogoTrailTest, NewestPoseStaysOnTop) {
  for (int frame = 1; frame <= 330; ++frame) {
    ClearFrame();
    logo_.DrawLogo(frame_);
  }
  std::vector<std::vector<uint8_t>> alone(kTrailLength, std::vector<uint8_t>(kPictureBytes));
  for (std::size_t n = 0; n < kTrailLength; ++n) {
    for (const LogoLine& l : logo_.LogoTrail[n]) {
      DrawLine(l.x1, l.y1, l.x2, l.y2, alone[n].data(), 1);
    }
  }
  int crossings = 0;
  for (std::size_t p = 0; p < kPictureBytes; ++p) {
    uint8_t expected = 0;
    for (std::size_t n = kTrailLength; n > 0; --n) {
      if (alone[n - 1][p] != 0) expected = static_cast<uint8_t>(n);
    }
    ASSERT_EQ(buffer_[p], expected) << "pixel (" << p % 320 << ", " << p / 320 << ")";
    if (alone[0][p] != 0 && (alone[1][p] | alone[2][p] | alone[3][p] | alone[4][p]) != 0) {
      ++crossings;
    }
  }
  EXPECT_GT(crossings, 0);
}

// The picture DrawLogo must leave: the five stored poses drawn line by line, oldest first.
std::vector<uint8_t> DrawnLineByLine(const Logo& logo) {
  std::vector<uint8_t> picture(kPictureBytes + 1);
  for (std::size_t n = kTrailLength; n > 0; --n) {
    for (const LogoLine& l : logo.LogoTrail[n - 1]) {
      DrawLine(l.x1, l.y1, l.x2, l.y2, picture.data(), static_cast<uint8_t>(n));
    }
  }
  return picture;
}

// Through the drop and a whole cycle of the motion, so every pose the show has is drawn; each
// pose fits its pixel store.
TEST_F(LogoTrailTest, EveryFrameEqualsTheFivePosesDrawnLineByLine) {
  for (int frame = 1; frame <= 300 + 256 + kTrailLength; ++frame) {
    ClearFrame();
    logo_.DrawLogo(frame_);
    ASSERT_TRUE(buffer_ == DrawnLineByLine(logo_)) << "frame " << frame;
    for (int n = 1; n <= kTrailLength; ++n) {
      ASSERT_TRUE(logo_.TrailPixels(n).complete) << "frame " << frame << " pose " << n;
    }
  }
}

// The next picture made from the last one: ageing trail frames 1 to 4 in place and drawing the
// newest pose gives the five poses drawn line by line, whatever else the last picture held
// (stars, colours 6 and up) and whatever was drawn over the bands afterwards (any colour, with
// the rows the driver keeps kept by the bands). Through the drop and a whole cycle; bands at the
// scroller's rows, at the top, to the bottom, and several added in any order.
TEST_F(LogoTrailTest, AgeingTheLastPictureAndDrawingTheNewestPoseEqualsAllFivePoses) {
  struct Band {
    int row, rows;
  };
  const std::vector<std::vector<Band>> cases = {
      {{172, 17}}, {{0, 40}}, {{150, 50}}, {{172, 17}, {60, 12}, {20, 10}}};
  for (const std::vector<Band>& layout : cases) {
    display::OverlayBands bands;
    for (const Band& band : layout) ASSERT_TRUE(bands.Add(band.row, band.rows));
    Logo logo;
    logo.BuildTables();
    logo.ScaleLogo();
    logo.PrimeTrail();
    ClearFrame();
    logo.DrawLogo(frame_);
    for (int frame = 2; frame <= 300 + 256 + kTrailLength; ++frame) {
      for (std::size_t p = 0; p < kPictureBytes; ++p) {
        if (buffer_[p] == 0 && p % 13 == static_cast<std::size_t>(frame) % 13) {
          buffer_[p] = static_cast<uint8_t>(6 + (p + static_cast<std::size_t>(frame)) % 100);
        }
      }
      const Logo::Rows aged = logo.AgedRows();
      bands.Keep(frame_, aged.top, aged.bottom);
      for (const Band& band : layout) {
        uint8_t* const rows = frame_ + band.row * 320;
        for (std::size_t p = 0; p < static_cast<std::size_t>(band.rows) * 320; ++p) {
          rows[p] = static_cast<uint8_t>(p * 31 + 1);
        }
      }
      logo.AgeTrail(frame_, bands);
      logo.DrawLogo(frame_, true);
      ASSERT_TRUE(buffer_ == DrawnLineByLine(logo))
          << "frame " << frame << " bands from row " << layout[0].row;
    }
  }
}

// A drawing far larger than the logo's: its poses overflow the pixel store and are drawn from
// their end points instead, with the same pictures.
TEST_F(LogoTrailTest, PoseTooLargeForItsPixelStoreIsStillDrawnExactly) {
  Logo big;
  big.BuildTables();
  for (LogoLine& line : big.LogoLines) line = {0, 0, kGridMaxX, kGridMaxY};
  big.LogoLines[5] = {kGridMaxX, 0, 0, kGridMaxY};
  big.ScaleLogo();
  big.PrimeTrail();
  for (int f = 1; f <= 310; ++f) big.AdvancePose();
  bool overflowed = false;
  for (int f = 1; f <= 8; ++f) {
    ClearFrame();
    big.DrawLogo(frame_);
    overflowed = overflowed || !big.TrailPixels(1).complete;
    ASSERT_TRUE(buffer_ == DrawnLineByLine(big)) << "frame " << f;
  }
  EXPECT_TRUE(overflowed);
}

TEST_F(LogoTrailTest, DrawLogoShiftsProjectsAndAdvancesOncePerFrame) {
  const TrailFrame primed = logo_.LogoTrail[0];
  ClearFrame();
  logo_.DrawLogo(frame_);  // frame 1 shows the start pose once more
  EXPECT_EQ(logo_.LogoTrail[0], primed);
  EXPECT_EQ(logo_.ZoomIndex, 1);
  EXPECT_EQ(logo_.LogoDrop, 299);
  logo_.DrawLogo(frame_);
  EXPECT_NE(logo_.LogoTrail[0], primed);
  EXPECT_EQ(logo_.LogoTrail[1], primed);
  EXPECT_EQ(logo_.LogoTrail[4], primed);
  EXPECT_EQ(logo_.LogoDrop, 298);
}

}  // namespace
}  // namespace logo
