#include <gtest/gtest.h>

#include <vector>

#include "pc/pit.h"

namespace pc {
namespace {

// Nanoseconds of input clock edge k, worked out independently: k / 1,193,182 s, rounded up.
Nanoseconds EdgeTime(int64_t k) {
  const long double exact = static_cast<long double>(k) * 1e9L / 1193182.0L;
  const auto floor = static_cast<Nanoseconds>(exact);
  return static_cast<long double>(floor) == exact ? floor : floor + 1;
}

struct ProgramCase {
  const char* name;
  uint8_t control;
  std::vector<uint8_t> bytes;
  uint32_t divisor;
  PitMode mode;
};

TEST(PitTest, ControlWordAndCountGiveDivisorAndMode) {
  const ProgramCase cases[] = {
      {"song rate, mode 3", 0x36, {0x95, 0x42}, 17045, PitMode::kSquareWave},
      {"count 0 is 65,536", 0x36, {0x00, 0x00}, 65536, PitMode::kSquareWave},
      {"mode 2", 0x34, {0x00, 0x10}, 4096, PitMode::kRateGenerator},
      {"mode 7 is mode 3", 0x3E, {0x10, 0x00}, 16, PitMode::kSquareWave},
      {"mode 6 is mode 2", 0x3C, {0x10, 0x00}, 16, PitMode::kRateGenerator},
      {"low byte only", 0x16, {0x40}, 0x40, PitMode::kSquareWave},
      {"high byte only", 0x26, {0x40}, 0x4000, PitMode::kSquareWave},
      {"BCD count", 0x37, {0x34, 0x12}, 1234, PitMode::kSquareWave},
      {"BCD count 0 is 10,000", 0x37, {0x00, 0x00}, 10000, PitMode::kSquareWave},
  };
  for (const auto& c : cases) {
    Pit pit;
    pit.write_p43(c.control, 0);
    for (uint8_t b : c.bytes) pit.write_p40(b, 0);
    EXPECT_EQ(pit.divisor(), c.divisor) << c.name;
    EXPECT_EQ(pit.mode(), c.mode) << c.name;
    EXPECT_GE(pit.NextCountOutAfter(0), 0) << c.name;
  }
}

TEST(PitTest, OtherChannelsAndLatchCommandsLeaveChannel0Alone) {
  Pit pit;
  pit.write_p43(0x36, 0);
  pit.write_p40(0x95, 0);
  pit.write_p40(0x42, 0);
  const Nanoseconds next = pit.NextCountOutAfter(0);
  for (uint8_t control : {uint8_t{0x76}, uint8_t{0xB6}, uint8_t{0x00}, uint8_t{0xC2}}) {
    pit.write_p43(control, 0);
  }
  EXPECT_EQ(pit.divisor(), 17045u);
  EXPECT_EQ(pit.NextCountOutAfter(0), next);
}

TEST(PitTest, PowerOnRateIs65536Counts) {
  Pit pit;
  EXPECT_EQ(pit.divisor(), 65536u);
  EXPECT_EQ(pit.mode(), PitMode::kSquareWave);
  EXPECT_EQ(pit.NextCountOutAfter(0), EdgeTime(65536));
  EXPECT_EQ(pit.NextCountOutAfter(EdgeTime(65536)), EdgeTime(2 * 65536));
}

TEST(PitTest, CountOutsFollowTheCountFromTheNextEdge) {
  Pit pit;
  const Nanoseconds written = 5'000'000;  // 5 ms: between edges 5965 and 5966
  pit.write_p43(0x36, written);
  pit.write_p40(0x95, written);
  pit.write_p40(0x42, written);
  const int64_t start = 5966;
  ASSERT_EQ(Pit::TicksBy(written), start - 1);
  Nanoseconds t = written;
  for (int64_t n = 1; n <= 5; ++n) {
    t = pit.NextCountOutAfter(t);
    EXPECT_EQ(t, EdgeTime(start + n * 17045)) << n;
  }
  // Asked from just before a count-out, that count-out comes next; from it, the one after.
  const Nanoseconds third = EdgeTime(start + 3 * 17045);
  EXPECT_EQ(pit.NextCountOutAfter(third - 1), third);
  EXPECT_EQ(pit.NextCountOutAfter(third), EdgeTime(start + 4 * 17045));
}

TEST(PitTest, ControlWordStopsTheChannelUntilTheCountIsComplete) {
  Pit pit;
  pit.write_p43(0x36, 1000);
  EXPECT_EQ(pit.NextCountOutAfter(1000), -1);
  pit.write_p40(0x00, 1000);
  EXPECT_EQ(pit.NextCountOutAfter(1000), -1);  // only the low byte so far
  pit.write_p40(0x01, 2000);
  EXPECT_EQ(pit.divisor(), 256u);
  EXPECT_EQ(pit.NextCountOutAfter(2000), EdgeTime(Pit::TicksBy(2000) + 1 + 256));
}

// The rising edges of OUT 0 (the IRQ 0 requests) after a count N is written at input clock W,
// as the 8254's data sheet draws them: the count is loaded on the next edge (W + 1); mode 0 raises
// OUT when the count reaches 0 and keeps it high; mode 4 drops OUT for one clock when the count
// reaches 0, so its one rising edge comes a clock later; modes 2 and 3 raise it every N clocks.
// Modes 1 and 5 wait for a GATE edge, and GATE 0 is tied high.
TEST(PitTest, EachModeRaisesOutWhereTheDataSheetDoes) {
  struct Case {
    const char* name;
    uint8_t control;
    uint8_t low, high;
    int64_t first;   // clocks after W of the first rising edge; 0: none
    int64_t period;  // clocks between rising edges; 0: that edge is the only one
  };
  const Case cases[] = {
      {"mode 0", 0x30, 0x00, 0x01, 1 + 256, 0},
      {"mode 0, count 0", 0x30, 0x00, 0x00, 1 + 65536, 0},
      {"mode 2", 0x34, 0x00, 0x01, 1 + 256, 256},
      {"mode 2, count 0", 0x34, 0x00, 0x00, 1 + 65536, 65536},
      {"mode 3", 0x36, 0x2B, 0x00, 1 + 43, 43},
      {"mode 3, count 0", 0x36, 0x00, 0x00, 1 + 65536, 65536},
      {"mode 4", 0x38, 0x00, 0x01, 1 + 256 + 1, 0},
      {"mode 4, count 0", 0x38, 0x00, 0x00, 1 + 65536 + 1, 0},
      {"mode 4, BCD count 0", 0x39, 0x00, 0x00, 1 + 10000 + 1, 0},
      {"mode 1", 0x32, 0x00, 0x01, 0, 0},
      {"mode 5", 0x3A, 0x00, 0x01, 0, 0},
  };
  const Nanoseconds written = 3'000'000;
  const int64_t w = Pit::TicksBy(written);
  for (const Case& c : cases) {
    Pit pit;
    pit.write_p43(c.control, written);
    pit.write_p40(c.low, written);
    pit.write_p40(c.high, written);
    std::vector<Nanoseconds> expected, got;
    if (c.first != 0) {
      for (int64_t k = 0; k < (c.period != 0 ? 4 : 1); ++k) {
        expected.push_back(EdgeTime(w + c.first + k * c.period));
      }
    }
    for (Nanoseconds t = pit.NextCountOutAfter(written); t >= 0 && got.size() < 4;
         t = pit.NextCountOutAfter(t)) {
      got.push_back(t);
    }
    EXPECT_EQ(got, expected) << c.name;
  }
}

TEST(PitTest, TimeOfTickAndTicksByAgreeOverLongRuns) {
  // Ten hours of counting: far beyond where tick x 10^9 leaves 64 bits.
  const int64_t ten_hours = Pit::kInputHz * 36000;
  EXPECT_EQ(Pit::TimeOfTick(ten_hours), 36000 * kSecond);
  for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{17045}, int64_t{1193183}, ten_hours + 12345,
                    ten_hours * 5 + 7}) {
    EXPECT_EQ(Pit::TicksBy(Pit::TimeOfTick(k)), k) << k;
    EXPECT_EQ(Pit::TicksBy(Pit::TimeOfTick(k) - 1), k - 1) << k;
  }
  EXPECT_EQ(Pit::TimeOfTick(17045), EdgeTime(17045));
}

}  // namespace
}  // namespace pc
