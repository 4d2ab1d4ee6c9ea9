#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/primitives.h"
#include "effects/stars/starfield.h"
#include "pc/keyboard.h"
#include "pc/runtime.h"
#include "pc/vga.h"

namespace {

using stars::Star;
using stars::Starfield;

// The generator written out from its definition, to replay which numbers a star should get.
struct ReferenceGenerator {
  uint32_t seed;
  uint32_t Next(uint32_t n) {
    seed = static_cast<uint32_t>((uint64_t{seed} * 0x08088405u + 1u) % 0x100000000u);
    return static_cast<uint32_t>(uint64_t{seed} * n / 0x100000000u);
  }
  int32_t Direction() {
    const int32_t d = static_cast<int32_t>(Next(100)) - 50;
    return d == 0 ? 1 : d;
  }
};

// An image plus its spare byte, as the driver's FrameBuffer is laid out.
std::vector<uint8_t> FreshFrame() { return std::vector<uint8_t>(display::kFrameBufferBytes, 0); }

size_t Offset(int x, int y) { return static_cast<size_t>(y * display::ScreenWidth + x); }

TEST(RandomIntTest, FirstTwelveFromSeedZero) {
  pc::Vga vga;
  pc::Keyboard keyboard;
  pc::Runtime runtime(vga, keyboard);
  Starfield field(runtime);
  ASSERT_EQ(field.RandSeed, 0u);
  const std::array<uint16_t, 12> expected = {0, 3, 86, 20, 27, 67, 31, 16, 37, 42, 8, 47};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(field.RandomInt(100), expected[i]) << "draw " << i + 1;
  }
}

TEST(RandomIntTest, SeedWrapsAndResultIsUpperHalfOfWideProduct) {
  struct Case {
    uint32_t seed_before;
    uint16_t n;
    uint16_t result;
    uint32_t seed_after;
  };
  const Case cases[] = {
      {0, 100, 0, 1},
      {0x12345678u, 100, 79, 3411775577u},
      {0xFFFFFFFFu, 65535, 63478, 4160191484u},  // needs all 64 bits of seed * n
      {0x80000000u, 65535, 32767, 2147483649u},
      {7, 0, 0, 943430692u},
  };
  pc::Vga vga;
  pc::Keyboard keyboard;
  pc::Runtime runtime(vga, keyboard);
  Starfield field(runtime);
  for (const Case& c : cases) {
    field.RandSeed = c.seed_before;
    EXPECT_EQ(field.RandomInt(c.n), c.result) << std::hex << c.seed_before;
    EXPECT_EQ(field.RandSeed, c.seed_after) << std::hex << c.seed_before;
  }
}

class StarfieldTest : public ::testing::Test {
 protected:
  StarfieldTest() : runtime_(vga_, keyboard_), field_(runtime_) {}
  ~StarfieldTest() override {
    if (field_.StarFieldBlock() != nullptr) {
      runtime_.FreeMem(field_.StarFieldBlock(), stars::kStarFieldBytes);
    }
  }

  // Every star drifting quietly near the centre, far from both respawn conditions for a frame.
  void Calm() {
    for (int n = 1; n <= stars::kStarCount; ++n) field_.star(n) = Star{0, 0, 1, 1, 50};
  }
  // Every star off the screen as far as DrawStars is concerned.
  void Hide() {
    for (int n = 1; n <= stars::kStarCount; ++n) field_.star(n) = Star{-1, -1, 1, 1, 50};
  }

  pc::Vga vga_;
  pc::Keyboard keyboard_;
  pc::Runtime runtime_;
  Starfield field_;
};

TEST_F(StarfieldTest, InitStarsTakesOneBlockOfTenThousandBytesHoldingTheRecords) {
  field_.InitStars();
  const std::vector<pc::Runtime::HeapEvent> expected = {{true, 10000}};
  EXPECT_EQ(runtime_.heap_log(), expected);
  uint8_t* block = field_.StarFieldBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&field_.star(1)), block);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&field_.star(2)), block + 20);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&field_.star(500)), block + 9980);
}

TEST_F(StarfieldTest, InitStarsGivesTheKnownFirstStarsAndSeed) {
  field_.InitStars();
  struct Expected {
    int n;
    int32_t dx, dy, depth;
  };
  const Expected expected[] = {{1, -50, -47, 87}, {2, -30, -23, 68}, {3, -19, -34, 38}};
  for (const Expected& e : expected) {
    EXPECT_EQ(field_.star(e.n).dx, e.dx) << "star " << e.n;
    EXPECT_EQ(field_.star(e.n).dy, e.dy) << "star " << e.n;
    EXPECT_EQ(field_.star(e.n).depth, e.depth) << "star " << e.n;
  }
  EXPECT_EQ(field_.RandSeed, 604981188u);
}

TEST_F(StarfieldTest, InitStarsDrawsDxDyDepthForEachStarInNumberOrder) {
  field_.InitStars();
  ReferenceGenerator gen{0};
  int zeros_fixed = 0;
  for (int n = 1; n <= stars::kStarCount; ++n) {
    const int32_t dx = static_cast<int32_t>(gen.Next(100)) - 50;
    const int32_t dy = static_cast<int32_t>(gen.Next(100)) - 50;
    const int32_t depth = static_cast<int32_t>(gen.Next(100)) + 1;
    zeros_fixed += (dx == 0) + (dy == 0);
    ASSERT_EQ(field_.star(n).dx, dx == 0 ? 1 : dx) << "star " << n;
    ASSERT_EQ(field_.star(n).dy, dy == 0 ? 1 : dy) << "star " << n;
    ASSERT_EQ(field_.star(n).depth, depth) << "star " << n;
  }
  EXPECT_GT(zeros_fixed, 0);  // the zero rule was exercised
  EXPECT_EQ(field_.RandSeed, gen.seed);
}

// A draw of 50 for either direction gives 1, and only that direction's draw is affected.
TEST_F(StarfieldTest, RespawnStarTurnsAZeroDirectionIntoOne) {
  field_.InitStars();
  for (int which = 0; which < 2; ++which) {
    // Walk the generator from 0 to a seed whose next pair of draws has 50 at position `which`.
    ReferenceGenerator walk{0};
    uint32_t seed = 0;
    for (;;) {
      ReferenceGenerator probe{walk.seed};
      const uint32_t first = probe.Next(100);
      const uint32_t second = probe.Next(100);
      if ((which == 0 ? first : second) == 50) {
        seed = walk.seed;
        break;
      }
      walk.Next(100);
    }
    field_.star(9) = Star{123, -45, 7, 7, 3};
    field_.RandSeed = seed;
    field_.RespawnStar(9);
    ReferenceGenerator replay{seed};
    const int32_t dx = replay.Direction();
    const int32_t dy = replay.Direction();
    EXPECT_EQ(which == 0 ? dx : dy, 1);
    EXPECT_EQ(field_.star(9).dx, dx);
    EXPECT_EQ(field_.star(9).dy, dy);
    EXPECT_EQ(field_.star(9).depth, 100);
    EXPECT_EQ(field_.star(9).x, 123);  // the old projection stays
    EXPECT_EQ(field_.star(9).y, -45);
    EXPECT_EQ(field_.RandSeed, replay.seed);
  }
}

TEST_F(StarfieldTest, MoveStarsProjectsWithTruncationAndRespawnsStarsOffTheScreen) {
  struct Case {
    int32_t dx, dy, depth;
    int32_t x, y;
    bool respawned;
  };
  const Case cases[] = {
      {-1, -1, 3, 127, 67, false},  // -33.3 truncates to -33, not -34
      {1, 1, 3, 193, 133, false},   {-50, -47, 87, 103, 46, false}, {-1, -1, 1, 60, 0, false},
      {1, -1, 1, 260, 0, false},    {35, 1, 22, 319, 104, false},   {43, 1, 27, 319, 103, false},
      {1, 49, 50, 162, 198, false}, {-50, 1, 32, 4, 103, false},    {49, 1, 30, 323, 103, true},
      {-50, 1, 31, -1, 103, true},  {1, 49, 49, 162, 200, true},    {1, -2, 1, 260, -100, true},
      {36, 1, 22, 323, 104, true},
  };
  field_.InitStars();
  for (const Case& c : cases) {
    Calm();
    field_.star(250) = Star{0, 0, c.dx, c.dy, c.depth};
    ReferenceGenerator replay{field_.RandSeed};
    field_.MoveStars();
    const Star& s = field_.star(250);
    EXPECT_EQ(s.x, c.x) << c.dx << "," << c.dy << " at " << c.depth;
    EXPECT_EQ(s.y, c.y) << c.dx << "," << c.dy << " at " << c.depth;
    if (c.respawned) {
      const int32_t dx = replay.Direction();
      const int32_t dy = replay.Direction();
      EXPECT_EQ(s.depth, 100);
      EXPECT_EQ(s.dx, dx);
      EXPECT_EQ(s.dy, dy);
    } else {
      EXPECT_EQ(s.depth, c.depth);
      EXPECT_EQ(s.dx, c.dx);
    }
    EXPECT_EQ(field_.RandSeed, replay.seed);
  }
}

TEST_F(StarfieldTest, DrawStarsPlotsOneOrTwoPixelsInDepthPlusFive) {
  struct Write {
    size_t offset;
    uint8_t colour;
  };
  struct Case {
    const char* what;
    int32_t x, y, depth;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"depth 15: one pixel", 100, 50, 15, {{Offset(100, 50), 20}}},
      {"depth 14: two pixels", 100, 50, 14, {{Offset(100, 50), 19}, {Offset(101, 50), 19}}},
      {"farthest", 7, 9, 100, {{Offset(7, 9), 105}}},
      {"nearest", 260, 0, 1, {{Offset(260, 0), 6}, {Offset(261, 0), 6}}},
      {"top left", 0, 0, 14, {{0, 19}, {1, 19}}},
      {"last pixel into the spare byte", 319, 199, 14, {{63999, 19}, {64000, 19}}},
      {"column 319 spills into the next row", 319, 5, 2, {{Offset(319, 5), 7}, {Offset(0, 6), 7}}},
      {"one-pixel star at the last pixel", 319, 199, 22, {{63999, 27}}},
      {"left of the screen", -1, 10, 20, {}},
      {"right of the screen", 320, 10, 20, {}},
      {"above the screen", 10, -1, 20, {}},
      {"below the screen", 10, 200, 20, {}},
      {"far outside", -5000, 70000, 20, {}},
  };
  field_.InitStars();
  for (const Case& c : cases) {
    Hide();
    field_.star(321) = Star{c.x, c.y, 1, 1, c.depth};
    std::vector<uint8_t> frame = FreshFrame();
    std::vector<uint8_t> expected = FreshFrame();
    for (const Write& w : c.writes) expected[w.offset] = w.colour;
    field_.DrawStars(frame.data());
    EXPECT_TRUE(frame == expected) << c.what;
  }
}

TEST_F(StarfieldTest, LaterStarWinsWhereTwoMeet) {
  field_.InitStars();
  Hide();
  field_.star(10) = Star{100, 50, 1, 1, 14};  // wide: 100 and 101
  field_.star(20) = Star{101, 50, 1, 1, 30};  // narrow, over 101
  field_.star(30) = Star{200, 60, 1, 1, 40};  // narrow at 200
  field_.star(40) = Star{199, 60, 1, 1, 3};   // wide over 199 and 200
  std::vector<uint8_t> frame = FreshFrame();
  field_.DrawStars(frame.data());
  EXPECT_EQ(frame[Offset(100, 50)], 19);
  EXPECT_EQ(frame[Offset(101, 50)], 35);
  EXPECT_EQ(frame[Offset(199, 60)], 8);
  EXPECT_EQ(frame[Offset(200, 60)], 8);
}

// The frame's starfield step, as three passes or as the one fused pass.
struct FrameStep {
  const char* name;
  void (*run)(Starfield&, uint8_t*);
};
const FrameStep kFrameSteps[] = {
    {"MoveStars, DrawStars, AgeStars",
     [](Starfield& f, uint8_t* frame) {
       f.MoveStars();
       f.DrawStars(frame);
       f.AgeStars();
     }},
    {"FlyStars", [](Starfield& f, uint8_t* frame) { f.FlyStars(frame); }},
};

// One frame in which MoveStars respawns stars 7 and 400 and AgeStars respawns stars 3 and 200:
// the numbers go to 7, 400, 3, 200 in that order, not in plain star order.
TEST_F(StarfieldTest, MoveStarsRespawnsDrawBeforeAgeStarsRespawns) {
  field_.InitStars();
  for (const FrameStep& step : kFrameSteps) {
    Calm();
    for (int n : {7, 400}) field_.star(n) = Star{0, 0, 49, 1, 30};  // leaves at column 323
    for (int n : {3, 200}) field_.star(n) = Star{0, 0, 1, -1, 1};   // arrives on screen at (260, 0)
    ReferenceGenerator replay{field_.RandSeed};
    std::vector<uint8_t> frame = FreshFrame();
    step.run(field_, frame.data());
    struct Expected {
      int n;
      int32_t depth;
    };
    for (const Expected e :
         {Expected{7, 99}, Expected{400, 99}, Expected{3, 100}, Expected{200, 100}}) {
      const int32_t dx = replay.Direction();
      const int32_t dy = replay.Direction();
      EXPECT_EQ(field_.star(e.n).dx, dx) << step.name << ": star " << e.n;
      EXPECT_EQ(field_.star(e.n).dy, dy) << step.name << ": star " << e.n;
      EXPECT_EQ(field_.star(e.n).depth, e.depth) << step.name << ": star " << e.n;
    }
    EXPECT_EQ(field_.RandSeed, replay.seed) << step.name;
    EXPECT_EQ(field_.star(8).depth, 49) << step.name;  // the rest just came one step nearer
    // The arriving stars were still drawn, at depth 1.
    EXPECT_EQ(frame[Offset(260, 0)], 6) << step.name;
    EXPECT_EQ(frame[Offset(261, 0)], 6) << step.name;
  }
}

// The reciprocal stands in for the division at every direction and depth a star can hold
// (and direction 0, which a star never holds).
TEST(ProjectionOffsetTest, EqualsTheTruncatingDivisionOverTheWholeDomain) {
  for (int32_t depth = 1; depth <= 100; ++depth) {
    for (int32_t direction = -50; direction <= 50; ++direction) {
      ASSERT_EQ(stars::ProjectionOffset(direction, depth), 100 * direction / depth)
          << direction << " at depth " << depth;
    }
  }
}

// The fused pass against the three passes over a long run of the real show: the same pictures,
// the same stars and the same generator state after every frame.
TEST(FlyStarsTest, SameAsTheThreePassesFrameByFrame) {
  pc::Vga vga;
  pc::Keyboard keyboard;
  pc::Runtime runtime(vga, keyboard);
  Starfield three(runtime);
  Starfield fused(runtime);
  three.InitStars();
  fused.InitStars();
  int arrivals = 0;
  for (int f = 1; f <= 3000; ++f) {
    std::vector<uint8_t> a = FreshFrame();
    std::vector<uint8_t> b = FreshFrame();
    for (int n = 1; n <= stars::kStarCount; ++n) arrivals += three.star(n).depth == 1;
    kFrameSteps[0].run(three, a.data());
    kFrameSteps[1].run(fused, b.data());
    ASSERT_TRUE(a == b) << "frame " << f;
    ASSERT_EQ(three.RandSeed, fused.RandSeed) << "frame " << f;
    ASSERT_EQ(std::memcmp(three.StarFieldBlock(), fused.StarFieldBlock(), stars::kStarFieldBytes),
              0)
        << "frame " << f;
  }
  EXPECT_GT(arrivals, 0);
  runtime.FreeMem(three.StarFieldBlock(), stars::kStarFieldBytes);
  runtime.FreeMem(fused.StarFieldBlock(), stars::kStarFieldBytes);
}

// Stars flown behind a picture that holds colours of every kind: where it holds 1 to 5 the
// picture stays, elsewhere each star pixel is the one the same star draws on a clear picture;
// the stars move as they would in front.
TEST(FlyStarsTest, BehindTheGivenColoursKeepsThemAndDrawsTheRestAsInFront) {
  pc::Vga vga;
  pc::Keyboard keyboard;
  pc::Runtime runtime(vga, keyboard);
  Starfield front(runtime);
  Starfield behind(runtime);
  front.InitStars();
  behind.InitStars();
  int kept = 0;
  for (int f = 1; f <= 200; ++f) {
    std::vector<uint8_t> clear = FreshFrame();
    std::vector<uint8_t> picture = FreshFrame();
    for (size_t i = 0; i < display::kPictureBytes; ++i) {
      picture[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(f)) % 11);  // 0 to 10
    }
    const std::vector<uint8_t> before = picture;
    front.FlyStars(clear.data());
    behind.FlyStars(picture.data(), 5);
    for (size_t i = 0; i < display::kPictureBytes; ++i) {
      const bool in_front = before[i] >= 1 && before[i] <= 5;
      const uint8_t expected = in_front || clear[i] == 0 ? before[i] : clear[i];
      ASSERT_EQ(picture[i], expected) << "frame " << f << " pixel " << i;
      kept += in_front && clear[i] != 0;
    }
    ASSERT_EQ(picture[display::kPictureBytes], 0) << "the spare byte";
    ASSERT_EQ(std::memcmp(front.StarFieldBlock(), behind.StarFieldBlock(), stars::kStarFieldBytes),
              0)
        << "frame " << f;
  }
  EXPECT_GT(kept, 0);
  runtime.FreeMem(front.StarFieldBlock(), stars::kStarFieldBytes);
  runtime.FreeMem(behind.StarFieldBlock(), stars::kStarFieldBytes);
}

TEST_F(StarfieldTest, StarLeavingTheScreenIsSkippedOnceThenReappearsNearTheCentre) {
  field_.InitStars();
  Calm();
  field_.star(500) = Star{0, 0, 49, 1, 30};
  ReferenceGenerator replay{field_.RandSeed};

  std::vector<uint8_t> frame = FreshFrame();
  field_.MoveStars();
  field_.DrawStars(frame.data());
  field_.AgeStars();
  std::vector<uint8_t> calm_only = FreshFrame();
  calm_only[Offset(162, 102)] = 55;  // the calm stars at depth 50
  EXPECT_TRUE(frame == calm_only);
  EXPECT_EQ(field_.star(500).x, 323);
  EXPECT_EQ(field_.star(500).depth, 99);

  const int32_t dx = replay.Direction();
  const int32_t dy = replay.Direction();
  frame = FreshFrame();
  field_.MoveStars();
  field_.DrawStars(frame.data());
  const int32_t x = 160 + 100 * dx / 99;
  const int32_t y = 100 + 100 * dy / 99;
  EXPECT_EQ(field_.star(500).x, x);
  EXPECT_EQ(field_.star(500).y, y);
  EXPECT_LE(std::abs(x - 160), 50);
  EXPECT_LE(std::abs(y - 100), 50);
  EXPECT_EQ(frame[Offset(x, y)], 104);
}

// Many frames of the real show: directions never zero, depths stay 1..100, row 199 and the
// spare byte are never written, and column 319 is reached only by one-pixel stars.
TEST_F(StarfieldTest, LongRunKeepsItsInvariants) {
  field_.InitStars();
  std::vector<uint8_t> frame = FreshFrame();
  frame[display::kPictureBytes] = 0xAA;
  int column_319_hits = 0;
  int respawns = 0;
  for (int f = 1; f <= 5000; ++f) {
    std::fill_n(frame.begin(), display::kPictureBytes, uint8_t{0});
    field_.MoveStars();
    for (int n = 1; n <= stars::kStarCount; ++n) {
      const Star& s = field_.star(n);
      if (s.x == 319 && s.y >= 0 && s.y <= 199) {
        ++column_319_hits;
        ASSERT_TRUE(s.depth == 22 || s.depth == 27) << "frame " << f << " star " << n;
      }
      ASSERT_NE(s.y, 199) << "frame " << f << " star " << n;
    }
    field_.DrawStars(frame.data());
    ASSERT_TRUE(std::all_of(frame.data() + Offset(0, 199), frame.data() + display::kPictureBytes,
                            [](uint8_t b) { return b == 0; }))
        << "frame " << f;
    ASSERT_EQ(frame[display::kPictureBytes], 0xAA) << "frame " << f;
    field_.AgeStars();
    for (int n = 1; n <= stars::kStarCount; ++n) {
      const Star& s = field_.star(n);
      ASSERT_NE(s.dx, 0) << "frame " << f << " star " << n;
      ASSERT_NE(s.dy, 0) << "frame " << f << " star " << n;
      ASSERT_TRUE(s.depth >= 1 && s.depth <= 100) << "frame " << f << " star " << n;
      respawns += s.depth >= 99;  // respawned by either pass
    }
  }
  EXPECT_GT(column_319_hits, 0);
  EXPECT_GT(respawns, 10000);
}

}  // namespace
