// `velmora --headless --opl-log FILE.dro` judged by AdPlug: its own player (the one adplay uses,
// found by AdPlug's file detection) replays the file, and every register write it makes, at the
// millisecond it makes it, equals the chip's log of the same show run here.
#include <adplug/adplug.h>
#include <adplug/opl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/common/dro_writer.h"
#include "host/headless/session.h"
#include "support/intro_program.h"

namespace {

namespace fs = std::filesystem;

constexpr pc::Nanoseconds kMs = 1'000'000;

struct TimedWrite {
  int64_t ms = 0;
  int reg = 0;
  int value = 0;
  friend bool operator==(const TimedWrite&, const TimedWrite&) = default;
};

std::ostream& operator<<(std::ostream& out, const TimedWrite& w) {
  return out << w.ms << " ms: " << std::hex << w.reg << " = " << w.value << std::dec;
}

class TimedOpl final : public Copl {
 public:
  void write(int reg, int value) override { writes.push_back({ms, reg, value & 0xFF}); }
  void init() override {}
  int64_t ms = 0;
  std::vector<TimedWrite> writes;
};

TEST(OplLog, AdPlugReplaysASixtySecondRunsWritesAtTheirMilliseconds) {
  constexpr int64_t kFrames = 4206;  // 60 s at 70.086 Hz
  const fs::path path =
      fs::temp_directory_path() / ("velmora-opl-" + std::to_string(getpid()) + ".dro");
  const std::string command = std::string(VELMORA_BINARY) + " --headless --frames " +
                              std::to_string(kFrames) + " --opl-log " + path.string() +
                              " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The same show here, with the chip's log kept whole.
  host::HeadlessSession session(pc::MachineConfig{});
  session.KeyDuringFrame(kFrames);
  session.machine().fm().set_logging(true);
  ASSERT_EQ(session.Run(testing_support::RunIntro), 0);
  const int64_t length_ms = session.machine().audio_time() / kMs;
  // The file keeps the writes to registers the chip decodes, at the millisecond they fall in.
  std::vector<bool> mapped(256);
  for (const uint8_t reg : host::DroWriter::CodeMap()) mapped[reg] = true;
  std::vector<TimedWrite> ours;
  for (const pc::FmWrite& w : session.machine().fm().write_log()) {
    if (mapped[w.reg]) ours.push_back({w.time / kMs, w.reg, w.value});
  }

  TimedOpl opl;
  const std::unique_ptr<CPlayer> player(CAdPlug::factory(path.string(), &opl));
  fs::remove(path);
  ASSERT_NE(player, nullptr) << "AdPlug does not take the file";
  EXPECT_EQ(player->gettype(), "DOSBox Raw OPL v2.0");
  // Each update plays up to a delay, and the next comes after it.
  while (player->update()) opl.ms += std::lround(1000.0 / player->getrefresh());

  ASSERT_GT(ours.size(), 5'000u);
  ASSERT_EQ(opl.writes.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(opl.writes[i], ours[i]) << "write " << i;
  }
  // The file lasts as long as the sound, or to the last write when the bus time of the chip's
  // silencing at the exit runs past it.
  EXPECT_EQ(opl.ms, std::max(length_ms, ours.back().ms));
  EXPECT_GE(opl.ms, 60'000);
}

}  // namespace
