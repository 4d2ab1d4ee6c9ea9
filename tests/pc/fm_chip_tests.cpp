#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pc/fm_chip.h"
#include "pc/opl_registers.h"

namespace pc {
namespace {

constexpr Nanoseconds kMicrosecond = 1000;

// A register write as a program does it: address, then data. The data access comes one bus
// access after `t`, and that is when the chip acts on it.
void Write(FmChip& fm, uint8_t reg, uint8_t value, Nanoseconds t) {
  fm.write(opl::kAddressOffset, reg, t);
  fm.write(opl::kDataOffset, value, t);
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST(FmChipTest, AtPowerOnTheStatusShowsAnOpl2WithNoFlags) {
  FmChip fm(true, 48000);
  EXPECT_EQ(fm.read(opl::kAddressOffset, 0), 0x06);
}

// The chip sees only the lowest bit of the offset: address and status at even offsets, data at
// odd ones, where nothing answers a read.
TEST(FmChipTest, DecodesTheLowestBitOfTheOffset) {
  struct Case {
    uint16_t address_offset, data_offset, read_offset;
    uint8_t status;
  };
  for (const Case c : {Case{0, 1, 0, 0x06}, Case{2, 3, 2, 0x06}, Case{0, 1, 1, 0xFF}}) {
    FmChip fm(true, 48000);
    fm.set_logging(true);
    fm.write(c.address_offset, 0xA3, 0);
    fm.write(c.data_offset, 0x5C, 0);
    EXPECT_EQ(fm.written(0xA3), 0x5C) << c.address_offset << " " << c.data_offset;
    ASSERT_EQ(fm.write_log().size(), 1u);
    EXPECT_EQ(fm.write_log()[0].reg, 0xA3);
    EXPECT_EQ(fm.read(c.read_offset, 0), c.status) << c.read_offset;
  }
}

TEST(FmChipTest, WithoutACardThePortsAreAnEmptyBus) {
  FmChip fm(false, 48000);
  fm.set_logging(true);
  EXPECT_EQ(fm.read(opl::kAddressOffset, 0), 0xFF);
  Write(fm, 0x04, 0x21, 0);
  Write(fm, 0xB0, 0x32, 0);
  EXPECT_EQ(fm.read(opl::kAddressOffset, kSecond), 0xFF);
  EXPECT_TRUE(fm.write_log().empty());
  EXPECT_EQ(fm.written(0xB0), 0);
  std::vector<int16_t> out(480, 123);
  fm.Render(out.data(), out.size());
  EXPECT_EQ(Peak(out), 0);
}

struct TimerCase {
  const char* name;
  uint8_t preset_reg;
  uint8_t preset;
  uint8_t control;
  Nanoseconds period;
  uint8_t status;  // once the period has passed
};

TEST(FmChipTest, TimersExpireAfterTheirPresetCount) {
  const TimerCase cases[] = {
      {"timer 1 at FFh", 0x02, 0xFF, 0x01, 80 * kMicrosecond, 0xC6},
      {"timer 1 at 00h", 0x02, 0x00, 0x01, 256 * 80 * kMicrosecond, 0xC6},
      {"timer 2 at FFh", 0x03, 0xFF, 0x02, 320 * kMicrosecond, 0xA6},
      {"timer 2 at 80h", 0x03, 0x80, 0x02, 128 * 320 * kMicrosecond, 0xA6},
      {"timer 1 masked", 0x02, 0xFF, 0x41, 80 * kMicrosecond, 0x06},
      {"timer 2 masked, timer 1 runs", 0x03, 0xFF, 0x23, 320 * kMicrosecond, 0x06},
  };
  for (const auto& c : cases) {
    FmChip fm(true, 48000);
    const Nanoseconds t0 = kSecond;
    Write(fm, c.preset_reg, c.preset, t0);
    Write(fm, 0x04, c.control, t0 + 10 * kMicrosecond);
    const Nanoseconds started = t0 + 11 * kMicrosecond;  // the data access
    EXPECT_EQ(fm.read(opl::kAddressOffset, started + c.period - 1), 0x06) << c.name;
    EXPECT_EQ(fm.read(opl::kAddressOffset, started + c.period), c.status) << c.name;
    EXPECT_EQ(fm.read(opl::kAddressOffset, started + 5 * c.period), c.status) << c.name;
  }
}

TEST(FmChipTest, FlagsStayUntilResetAndTheTimerReloads) {
  FmChip fm(true, 48000);
  Write(fm, 0x02, 0xFE, 0);  // 160 us
  Write(fm, 0x04, 0x01, 0);
  const Nanoseconds started = kMicrosecond * 3;  // third bus access
  EXPECT_EQ(fm.read(opl::kAddressOffset, started + 200 * kMicrosecond), 0xC6);
  Write(fm, 0x04, 0x00, started + 210 * kMicrosecond);  // stopped: the flag stays
  EXPECT_EQ(fm.read(opl::kAddressOffset, started + 220 * kMicrosecond), 0xC6);
  Write(fm, 0x04, 0x80, started + 230 * kMicrosecond);  // IRQ reset
  EXPECT_EQ(fm.read(opl::kAddressOffset, started + 240 * kMicrosecond), 0x06);
  EXPECT_EQ(fm.read(opl::kAddressOffset, started + 2 * kSecond),
            0x06);  // a stopped timer stays quiet

  // Running on, the timer overflows again one period after the last overflow.
  Write(fm, 0x04, 0x01, kSecond * 3);
  const Nanoseconds restarted = kSecond * 3 + kMicrosecond;
  EXPECT_EQ(fm.read(opl::kAddressOffset, restarted + 170 * kMicrosecond), 0xC6);
  Write(fm, 0x04, 0x80, restarted + 170 * kMicrosecond);
  EXPECT_EQ(fm.read(opl::kAddressOffset, restarted + 319 * kMicrosecond), 0x06);
  EXPECT_EQ(fm.read(opl::kAddressOffset, restarted + 320 * kMicrosecond), 0xC6);
  // Masking clears the flag.
  Write(fm, 0x04, 0x41, restarted + 330 * kMicrosecond);
  EXPECT_EQ(fm.read(opl::kAddressOffset, restarted + 400 * kMicrosecond), 0x06);
}

TEST(FmChipTest, StatusReadsTakeBusTimeSoTheDetectionWorksOnAStoppedClock) {
  // The AdLib test with PC time standing still: only the bus accesses make time pass.
  for (int reads : {10, 100}) {
    FmChip fm(true, 48000);
    Write(fm, 0x04, 0x60, 0);
    Write(fm, 0x04, 0x80, 0);
    const uint8_t before = fm.read(opl::kAddressOffset, 0);
    Write(fm, 0x02, 0xFF, 0);
    Write(fm, 0x04, 0x21, 0);
    for (int i = 0; i < reads; ++i) fm.read(opl::kAddressOffset, 0);
    const uint8_t after = fm.read(opl::kAddressOffset, 0);
    EXPECT_EQ(before & 0xE0, 0x00) << reads;
    // 10 reads are 10 us, short of the 80 us count; 100 reads are past it.
    EXPECT_EQ(after & 0xE0, reads == 10 ? 0x00 : 0xC0) << reads;
  }
}

TEST(FmChipTest, LogsEveryDataWriteWithItsTimeWhenAskedTo) {
  FmChip fm(true, 48000);
  Write(fm, 0x20, 0x01, 0);  // not logged yet
  fm.set_logging(true);
  Write(fm, 0xA0, 0x41, 5 * kMicrosecond);
  Write(fm, 0xB0, 0x32, 5 * kMicrosecond);  // the bus is still busy: one access later
  fm.read(opl::kAddressOffset, kSecond);
  Write(fm, 0xB0, 0x12, 2 * kSecond);
  const std::vector<FmWrite> expected = {
      {6 * kMicrosecond, 0xA0, 0x41},
      {8 * kMicrosecond, 0xB0, 0x32},
      {2 * kSecond + kMicrosecond, 0xB0, 0x12},
  };
  EXPECT_EQ(fm.write_log(), expected);
  EXPECT_EQ(fm.written(0x20), 0x01);
  EXPECT_EQ(fm.written(0xB0), 0x12);
  fm.ClearLog();
  EXPECT_TRUE(fm.write_log().empty());
}

TEST(FmChipTest, RendersAToneAndItsRelease) {
  FmChip fm(true, 48000);
  // Channel 0: a silent modulator, so the carrier plays a sustained sine at F-number 577,
  // block 4: 577 x 49,716 Hz / 2^16 = 437.7 Hz.
  const uint8_t setup[][2] = {{0x20, 0x21}, {0x40, 0x3F}, {0x60, 0xF0}, {0x80, 0x0F},
                              {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x0F},
                              {0xC0, 0x00}, {0xA0, 0x41}, {0xB0, 0x32}};
  for (const auto& rv : setup) Write(fm, rv[0], rv[1], 0);
  std::vector<int16_t> out(9600);
  fm.Render(out.data(), out.size());
  const std::vector<int16_t> steady(out.begin() + 4800, out.end());  // the last 100 ms
  EXPECT_GT(Peak(steady), 2000);
  EXPECT_LT(Peak(steady), 32767);
  int rising = 0;
  for (size_t i = 1; i < steady.size(); ++i) rising += steady[i - 1] < 0 && steady[i] >= 0;
  EXPECT_NEAR(rising, 44, 2);  // 437.7 Hz over 100 ms

  Write(fm, 0xB0, 0x12, kSecond);  // key off; release rate 15
  fm.Render(out.data(), out.size());
  const std::vector<int16_t> after(out.begin() + 4800, out.end());
  EXPECT_LT(Peak(after), 16);
}

}  // namespace
}  // namespace pc
