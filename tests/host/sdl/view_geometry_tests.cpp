// Where the picture goes in the window, and how it is pre-scaled.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sdl/view_geometry.h"

namespace host {
namespace {

TEST(AspectFit, CentresTheLargest4By3Rectangle) {
  struct Case {
    int width, height;
    ViewRect view;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},     // the default window: no bars
      {1280, 720, {160, 0, 960, 720}},  // wider: bars left and right
      {960, 1000, {0, 140, 960, 720}},  // taller: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {1366, 768, {171, 0, 1024, 768}},  // odd bar split: the extra column on the right
      {1000, 751, {0, 0, 1000, 750}},    // 750.75 rounds down: never beyond the output
      {1001, 751, {0, 0, 1001, 751}},    // 750.75 rounds up to the full height
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(AspectFit(c.width, c.height), c.view);
  }
}

TEST(AspectFit, StaysInsideTheOutputAtEverySize) {
  for (int w = 1; w <= 700; w += 3) {
    for (int h = 1; h <= 700; h += 7) {
      const ViewRect v = AspectFit(w, h);
      ASSERT_GE(v.x, 0);
      ASSERT_GE(v.y, 0);
      ASSERT_LE(v.x + v.width, w);
      ASSERT_LE(v.y + v.height, h);
      ASSERT_TRUE(v.width == w || v.height == h) << w << "x" << h;
      // Within a pixel of 4:3.
      ASSERT_LE(std::abs(v.width * 3 - v.height * 4), 4) << w << "x" << h;
    }
  }
}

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
