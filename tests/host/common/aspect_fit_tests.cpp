// Where the picture goes in any output: 4:3, centred, inside it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/common/aspect_fit.h"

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

}  // namespace
}  // namespace host
