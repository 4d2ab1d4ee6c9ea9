// Batched bus accesses (a run of status reads, a register write with its waits) must take the
// same bus times, leave the same timer state and give the same answers as the accesses one by
// one: the FM register log and every sample depend on it.
#include <gtest/gtest.h>

#include <vector>

#include "pc/fm_chip.h"
#include "pc/machine.h"
#include "pc/opl_registers.h"
#include "support/still_clock.h"

namespace pc {
namespace {

constexpr Nanoseconds kMicrosecond = 1000;

struct Setup {
  uint8_t preset1;
  uint8_t control;  // register 04h
};

struct ReadCase {
  Setup setup;
  uint16_t reads;
  Nanoseconds now;  // of the reads; the set-up writes are at time 0
};

// Starts the timers, makes the reads (batched or not), then a logged write and a status read.
struct Outcome {
  uint8_t answer;
  uint8_t status_after;
  std::vector<FmWrite> log;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome ReadAndWrite(const ReadCase& c, bool batched) {
  FmChip fm(true, 48000);
  fm.write(opl::kAddressOffset, 0x02, 0);
  fm.write(opl::kDataOffset, c.setup.preset1, 0);
  fm.write(opl::kAddressOffset, 0x04, 0);
  fm.write(opl::kDataOffset, c.setup.control, 0);
  Outcome out{};
  if (batched) {
    out.answer = fm.read_repeated(opl::kAddressOffset, c.reads, c.now);
  } else {
    for (uint16_t i = 0; i < c.reads; ++i) out.answer = fm.read(opl::kAddressOffset, c.now);
  }
  fm.set_logging(true);
  fm.write(opl::kAddressOffset, 0xA0, c.now);
  fm.write(opl::kDataOffset, 0x55, c.now);
  out.status_after = fm.read(opl::kAddressOffset, c.now);
  out.log = fm.write_log();
  return out;
}

TEST(BusBatchTest, RepeatedStatusReadsTakeTheTimesOfSingleReads) {
  const ReadCase cases[] = {
      {{0xFF, 0x00}, 1, 0},                   // no timer
      {{0xFF, 0x00}, 35, 0},                  // the bus busy from the set-up writes
      {{0xFF, 0x00}, 35, 50 * kMicrosecond},  // the bus long free
      {{0xFF, 0x01}, 70, 0},                  // timer 1 (80 us) not yet due
      {{0xFF, 0x01}, 76, 0},                  // due during the last reads
      {{0xFF, 0x01}, 77, 0},
      {{0xFF, 0x01}, 200, 0},                  // several overflows
      {{0xFE, 0x01}, 500, 3 * kMicrosecond},   // 160 us period
      {{0xFF, 0x41}, 200, 0},                  // masked: no flag
      {{0xFF, 0x02}, 400, 0},                  // timer 2 (320 us)
      {{0xFF, 0x03}, 1000, 7 * kMicrosecond},  // both
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadAndWrite(c, true), ReadAndWrite(c, false))
        << "preset " << int{c.setup.preset1} << " control " << int{c.setup.control} << " reads "
        << c.reads << " at " << c.now;
  }
}

using testing_support::StillClock;

TEST(BusBatchTest, RegisterWritesWithWaitsMatchTheAccessesOneByOne) {
  // The AdLib way: address, 6 status reads, data, 35 status reads; with the timers running so
  // the waits cross their overflows. At the AdLib's base and at a Sound Blaster's FM ports.
  const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0x02, 0xFF}, {0x04, 0x21}, {0xA0, 0x41}, {0xB0, 0x32}, {0x04, 0x80}, {0xB0, 0x12}};
  for (const uint16_t base : {MachineConfig{}.fm_base, uint16_t{0x228}}) {
    const auto address = static_cast<uint16_t>(base + opl::kAddressOffset);
    const auto data = static_cast<uint16_t>(base + opl::kDataOffset);
    std::vector<FmWrite> logs[2];
    uint8_t status[2];
    for (int batched = 0; batched < 2; ++batched) {
      StillClock clock;
      MachineConfig config;
      config.fm_base = base;
      Machine machine(config);
      machine.set_clock(&clock);
      machine.fm().set_logging(true);
      for (const auto& [reg, value] : writes) {
        if (batched != 0) {
          const PortWrite run[] = {{address, reg, 6}, {data, value, 35}};
          machine.OutWithWaits(run, address);
        } else {
          machine.Out8(address, reg);
          for (int i = 0; i < 6; ++i) machine.In8(address);
          machine.Out8(data, value);
          for (int i = 0; i < 35; ++i) machine.In8(address);
        }
        clock.now += 10 * kMicrosecond;
      }
      logs[batched] = machine.fm().write_log();
      status[batched] = machine.In8(address);
    }
    EXPECT_EQ(logs[0].size(), writes.size()) << base;
    EXPECT_EQ(logs[1], logs[0]) << base;
    EXPECT_EQ(status[1], status[0]) << base;
  }
}

}  // namespace
}  // namespace pc
