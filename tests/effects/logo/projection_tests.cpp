#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/logo/logo.h"

namespace logo {
namespace {

class LogoProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logo_.BuildTables();
    logo_.ScaleLogo();
  }

  Logo logo_;
};

TEST_F(LogoProjectionTest, ScaleLogoTurnsGridPointsIntoModelPoints) {
  const LogoLineArray& grid = LogoDrawing();
  int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const LogoLine& g = grid[i];
    const LogoLine expected{
        static_cast<int16_t>(13 * (g.x1 - 11)), static_cast<int16_t>(10 * (g.y1 - 11)),
        static_cast<int16_t>(13 * (g.x2 - 11)), static_cast<int16_t>(10 * (g.y2 - 11))};
    EXPECT_EQ(logo_.LogoLines[i], expected) << "line " << i + 1;
    const LogoLine& l = logo_.LogoLines[i];
    min_x = std::min({min_x, l.x1, l.x2});
    max_x = std::max({max_x, l.x1, l.x2});
    min_y = std::min({min_y, l.y1, l.y2});
    max_y = std::max({max_y, l.y1, l.y2});
  }
  // The drawing fills the grid.
  EXPECT_EQ(min_x, -143);
  EXPECT_EQ(max_x, 156);
  EXPECT_EQ(min_y, -110);
  EXPECT_EQ(max_y, 70);
}

TEST_F(LogoProjectionTest, StartPose) {
  logo_.PrimeTrail();
  EXPECT_EQ(logo_.LogoCentre, (ScreenPoint{197, -217}));
  struct Case {
    int16_t x, y;
    ScreenPoint expected;
  };
  const Case cases[] = {
      {156, 0, {267, -217}},    // grid (23, 11): x2 = -156, z2 = 1, d = -399
      {0, -110, {197, -265}},   // grid (11, 0): y1 = 109, z1 = -2, y3 = 108
      {-143, 70, {134, -186}},  // grid (0, 18): x3 = 141, d = -402, 180 * 141 / -402 = -63
      {0, 0, {197, -217}},      // the model origin
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logo_.RotateProject(c.x, c.y, 0, 127, 127, 0, 400), c.expected)
        << "(" << c.x << ", " << c.y << ")";
  }
}

TEST_F(LogoProjectionTest, PoseAtFrame301) {
  logo_.PrimeTrail();
  for (int frame = 1; frame <= 300; ++frame) logo_.AdvancePose();
  logo_.ProjectLogo();
  EXPECT_EQ(logo_.TiltAngle, 162);
  EXPECT_EQ(logo_.TurnAngle, 123);
  EXPECT_EQ(logo_.RollAngle, 0);
  EXPECT_EQ(logo_.ZoomTable[logo_.ZoomIndex], 468);
  EXPECT_EQ(logo_.LogoCentre, (ScreenPoint{161, 140}));
  EXPECT_EQ(logo_.LogoDrop, 0);
}

TEST_F(LogoProjectionTest, DropStopsAtZeroAndIndexesWrap) {
  logo_.PrimeTrail();
  for (int frame = 1; frame <= 86; ++frame) logo_.AdvancePose();
  EXPECT_EQ(logo_.TurnIndex, 2);  // 86 * 3 = 258
  EXPECT_EQ(logo_.LogoDrop, 214);
  for (int frame = 87; frame <= 256; ++frame) logo_.AdvancePose();
  EXPECT_EQ(logo_.ZoomIndex, 0);
  EXPECT_EQ(logo_.TiltIndex, 0);
  EXPECT_EQ(logo_.TurnIndex, 0);
  EXPECT_EQ(logo_.SwayIndexX, 20);
  EXPECT_EQ(logo_.SwayIndexY, 100);
  EXPECT_EQ(logo_.LogoDrop, 44);
  for (int frame = 257; frame <= 1000; ++frame) {
    logo_.AdvancePose();
    ASSERT_GE(logo_.LogoDrop, 0) << "frame " << frame;
  }
  EXPECT_EQ(logo_.LogoDrop, 0);
}

TEST_F(LogoProjectionTest, MotionRepeatsEvery256FramesAtRest) {
  logo_.PrimeTrail();
  for (int frame = 1; frame <= 300; ++frame) logo_.AdvancePose();
  logo_.ProjectLogo();
  const TrailFrame at_rest = logo_.LogoTrail[0];
  for (int frame = 1; frame <= 256; ++frame) logo_.AdvancePose();
  logo_.ProjectLogo();
  EXPECT_EQ(logo_.LogoTrail[0], at_rest);
}

// Over the whole descent and a full cycle at rest: the model origin lands on LogoCentre, every
// projected point stays within the stated bounds, and the drawing keeps its orientation (left
// stays left and top stays top), so the logo is upright and unmirrored.
TEST_F(LogoProjectionTest, EveryFrameOfTheMotion) {
  logo_.PrimeTrail();
  int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int frame = 1; frame <= 300 + 256; ++frame) {
    logo_.ProjectLogo();
    const int16_t distance = logo_.ZoomTable[logo_.ZoomIndex];
    auto project = [&](int16_t x, int16_t y) {
      return logo_.RotateProject(x, y, 0, logo_.TiltAngle, logo_.TurnAngle, logo_.RollAngle,
                                 distance);
    };
    ASSERT_EQ(project(0, 0), logo_.LogoCentre) << "frame " << frame;
    EXPECT_LT(project(-143, 0).x, project(156, 0).x) << "frame " << frame;
    EXPECT_LT(project(0, -110).y, project(0, 70).y) << "frame " << frame;

    for (const LogoLine& l : logo_.LogoTrail[0]) {
      min_x = std::min({min_x, l.x1, l.x2});
      max_x = std::max({max_x, l.x1, l.x2});
      min_y = std::min({min_y, l.y1, l.y2});
      max_y = std::max({max_y, l.y1, l.y2});
    }
    logo_.AdvancePose();
  }
  EXPECT_GE(min_x, -1);
  EXPECT_LE(max_x, 335);
  EXPECT_GE(min_y, -362);
  EXPECT_LE(max_y, 216);
}

// ProjectLogo works the rotations out term by term; every end point must still be RotateProject's,
// in every frame of the drop and of the motion at rest, and with a roll as well.
TEST_F(LogoProjectionTest, ProjectLogoProjectsBothEndsOfEveryLine) {
  logo_.PrimeTrail();
  for (int frame = 1; frame <= 300 + 256 + 8; ++frame) {
    if (frame > 300 + 256) logo_.RollAngle = static_cast<uint8_t>(31 * frame);
    logo_.ProjectLogo();
    const int16_t distance = logo_.ZoomTable[logo_.ZoomIndex];
    for (std::size_t i = 0; i < logo_.LogoLines.size(); ++i) {
      const LogoLine& model = logo_.LogoLines[i];
      const ScreenPoint p1 = logo_.RotateProject(model.x1, model.y1, 0, logo_.TiltAngle,
                                                 logo_.TurnAngle, logo_.RollAngle, distance);
      const ScreenPoint p2 = logo_.RotateProject(model.x2, model.y2, 0, logo_.TiltAngle,
                                                 logo_.TurnAngle, logo_.RollAngle, distance);
      ASSERT_EQ(logo_.LogoTrail[0][i], (LogoLine{p1.x, p1.y, p2.x, p2.y}))
          << "frame " << frame << ", line " << i + 1;
    }
    logo_.AdvancePose();
  }
  EXPECT_EQ(logo_.LogoPointCount(), 141) << "distinct end points, each projected once";
}

TEST_F(LogoProjectionTest, RollIsAppliedEvenAtZero) {
  // With tilt and turn at 0 the only shrink left is that of the roll step: 255/256 twice over.
  logo_.LogoCentre = {0, 0};
  // y1 = m(255, 100) = 99, z1 = 0; x2 = m(255, 0) = 0, z2 = 0; y3 = m(255, 99) = 98;
  // d = -300; 180 * 98 / -300 = -58.8 -> -58.
  EXPECT_EQ(logo_.RotateProject(0, 100, 0, 0, 0, 0, 300), (ScreenPoint{0, -58}));
  // d = 0 leaves the rotated point unprojected.
  EXPECT_EQ(logo_.RotateProject(0, 100, 0, 0, 0, 0, 0), (ScreenPoint{0, 98}));
}

}  // namespace
}  // namespace logo
