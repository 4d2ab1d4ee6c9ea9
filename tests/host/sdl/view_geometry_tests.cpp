// How the window pre-scales the picture, and its default size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sdl/view_geometry.h"

namespace host {
namespace {

TEST(PrescaleFor, SmallestWholeFactorsThatCoverTheView) {
  EXPECT_EQ(PrescaleFor(960, 720, 0), (Prescale{3, 4}));
  EXPECT_EQ(PrescaleFor(1280, 960, 0), (Prescale{4, 5}));
  EXPECT_EQ(PrescaleFor(1440, 1080, 0), (Prescale{5, 6}));
  EXPECT_EQ(PrescaleFor(1600, 1200, 0), (Prescale{5, 6}));  // exactly 5 and 6 times
  EXPECT_EQ(PrescaleFor(100, 75, 0), (Prescale{1, 1}));
  // A renderer's texture limit caps the factors.
  EXPECT_EQ(PrescaleFor(4000, 3000, 4096), (Prescale{12, 15}));
  for (int size = 1; size <= 3000; ++size) {
    const Prescale k = PrescaleFor(size, size, 0);
    ASSERT_GE(kPictureWidth * k.x, size);
    ASSERT_LT(kPictureWidth * (k.x - 1), size);
    ASSERT_GE(kPictureHeight * k.y, size);
    ASSERT_LT(kPictureHeight * (k.y - 1), size);
  }
}

TEST(DefaultWindowScale, LargestMultipleOf320By240InNineTenthsOfTheDesktop) {
  EXPECT_EQ(DefaultWindowScale(1280, 1024), 3);  // 1152 x 921 usable
  EXPECT_EQ(DefaultWindowScale(1920, 1080), 4);  // height-bound: 972 / 240
  EXPECT_EQ(DefaultWindowScale(1920, 1200), 4);
  EXPECT_EQ(DefaultWindowScale(3840, 2160), 8);
  EXPECT_EQ(DefaultWindowScale(800, 600), 2);
  EXPECT_EQ(DefaultWindowScale(320, 240), 1);  // never less than 1
  EXPECT_EQ(DefaultWindowScale(0, 0), 1);
}

}  // namespace
}  // namespace host
