#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/adplug_oracle.h"
#include "music/port_opl.h"
#include "music/song_module.h"
#include "pc/fm_chip.h"
#include "pc/machine.h"
#include "pc/opl_registers.h"
#include "support/still_clock.h"

namespace music {
namespace {

pc::MachineConfig WithCard() {
  pc::MachineConfig config;
  config.sound = true;
  return config;
}

using testing_support::StillClock;

struct Write {
  uint8_t reg;
  uint8_t value;
};

TEST(PortOplTest, OnlyWritesThatChangeARegisterReachTheChip) {
  const struct {
    const char* name;
    std::vector<Write> writes;
    std::vector<Write> reaching;
  } cases[] = {
      {"the first write of a register, whatever its value",
       {{0xA0, 0x00}, {0x20, 0x01}},
       {{0xA0, 0x00}, {0x20, 0x01}}},
      {"the same value again", {{0xB0, 0x31}, {0xB0, 0x31}, {0xB0, 0x31}}, {{0xB0, 0x31}}},
      {"a key-off between two key-ons",
       {{0xB0, 0x31}, {0xB0, 0x11}, {0xB0, 0x31}},
       {{0xB0, 0x31}, {0xB0, 0x11}, {0xB0, 0x31}}},
      {"another register between",
       {{0x40, 0x3F}, {0x43, 0x00}, {0x40, 0x3F}},
       {{0x40, 0x3F}, {0x43, 0x00}}},
      {"the timer control, which acts on every write",
       {{0x04, 0x80}, {0x04, 0x80}, {0x04, 0x60}, {0x04, 0x60}},
       {{0x04, 0x80}, {0x04, 0x80}, {0x04, 0x60}, {0x04, 0x60}}},
  };
  for (const auto& c : cases) {
    auto machine = std::make_unique<pc::Machine>(WithCard());  // too large for the stack
    StillClock clock;
    machine->set_clock(&clock);
    machine->fm().set_logging(true);
    PortOpl opl(*machine);
    for (const Write& w : c.writes) opl.Write(w.reg, w.value);
    std::vector<Write> seen;
    for (const pc::FmWrite& w : machine->fm().write_log()) seen.push_back({w.reg, w.value});
    ASSERT_EQ(seen.size(), c.reaching.size()) << c.name;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].reg, c.reaching[i].reg) << c.name << " #" << i;
      EXPECT_EQ(seen[i].value, c.reaching[i].value) << c.name << " #" << i;
    }
  }
}

// The claim behind the skipping: a write that repeats a register's value changes nothing the
// chip plays. Two chips are fed the song's writes tick by tick, one all of them and one only
// those that change a register, each write at the same sample in both (the core delays every
// write by a few samples after the one before, so both render between writes); every sample is
// the same.
TEST(PortOplTest, SkippedWritesChangeNoSampleOfTheSong) {
  const music_test::PlayerRun run = music_test::RunOurs(SongModule, 0, 2100);
  ASSERT_TRUE(run.loaded);
  pc::FmChip all(true, 48000);
  pc::FmChip changed(true, 48000);
  std::array<int, 256> last;
  last.fill(-1);
  constexpr size_t kWriteFrames = 4;
  constexpr size_t kTickFrames = 686;  // 48,000 / 70, near enough for the comparison
  std::vector<int16_t> a(kTickFrames);
  std::vector<int16_t> b(kTickFrames);
  size_t skipped = 0;
  pc::Nanoseconds now = 0;
  for (const music_test::TickWrites& tick : run.ticks) {
    for (const music_test::ChipWrite& w : tick) {
      if (w.reg < 0) continue;  // the recorder's reset mark; the player's own writes follow
      const auto reg = static_cast<uint8_t>(w.reg);
      const auto value = static_cast<uint8_t>(w.value);
      now += 2 * pc::FmChip::kBusAccess;
      all.write(pc::opl::kAddressOffset, reg, now);
      all.write(pc::opl::kDataOffset, value, now);
      if (last[reg] == w.value) {
        ++skipped;
      } else {
        last[reg] = w.value;
        changed.write(pc::opl::kAddressOffset, reg, now);
        changed.write(pc::opl::kDataOffset, value, now);
      }
      all.Render(a.data(), kWriteFrames);
      changed.Render(b.data(), kWriteFrames);
      ASSERT_TRUE(std::equal(a.begin(), a.begin() + kWriteFrames, b.begin())) << "at " << now;
    }
    all.Render(a.data(), a.size());
    changed.Render(b.data(), b.size());
    ASSERT_EQ(a, b) << "tick at " << now;
    now += 14'000'000;
  }
  EXPECT_GT(skipped, 10'000u);  // most of the player's writes repeat a value
}

}  // namespace
}  // namespace music
