// `velmora --headless --opl-log FILE.dro` judged by AdPlug: its own player (the one adplay uses,
// found by AdPlug's file detection) replays the file, and every register write it makes, at the
// millisecond it makes it, equals the chip's log of the same show run here.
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
#include "support/adplug_replay.h"
#include "support/intro_program.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr pc::Nanoseconds kMs = 1'000'000;

using testing_support::TimedWrite;

TEST(OplLog, AdPlugReplaysASixtySecondRunsWritesAtTheirMilliseconds) {
  constexpr int64_t kFrames = 4206;  // 60 s at 70.086 Hz
  const testing_support::ScopedTempDir temp("velmora-opl");
  const fs::path path = temp.path() / "show.dro";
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

  const testing_support::Replay replay = testing_support::ReplayWithAdPlug(path.string());
  fs::remove(path);
  ASSERT_TRUE(replay.loaded) << "AdPlug does not take the file";
  EXPECT_EQ(replay.type, "DOSBox Raw OPL v2.0");

  ASSERT_GT(ours.size(), 5'000u);
  ASSERT_EQ(replay.writes.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(replay.writes[i], ours[i]) << "write " << i;
  }
  // The file lasts as long as the sound, or to the last write when the bus time of the chip's
  // silencing at the exit runs past it.
  EXPECT_EQ(replay.length_ms, std::max(length_ms, ours.back().ms));
  EXPECT_GE(replay.length_ms, 60'000);
}

}  // namespace
