// AdPlug's own D00 player (Cd00Player) as the judge of ours: both are loaded with the same
// module and driven tick by tick, and every register write they make is recorded.
//   music_test::PlayerRun ours = music_test::RunOurs(module, 0, 1000);
//   music_test::PlayerRun theirs = music_test::RunAdPlug(module, 0, 1000);
//   EXPECT_TRUE(music_test::SameWrites(ours, theirs));
#pragma once

#include <adplug/d00.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <binstr.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "music/d00_player.h"

namespace music_test {

// One register write; a chip reset is recorded as register -1.
struct ChipWrite {
  int reg = 0;
  int value = 0;
  friend bool operator==(const ChipWrite&, const ChipWrite&) = default;
};
using TickWrites = std::vector<ChipWrite>;

// What a player wrote: ticks[0] at load, ticks[1] at the rewind to the subsong, then one entry
// per update. Empty when the module was refused.
struct PlayerRun {
  bool loaded = false;
  std::vector<TickWrites> ticks;
};

// Serves module bytes to AdPlug's loader as if they were a file.
class MemoryProvider final : public CFileProvider {
 public:
  explicit MemoryProvider(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  binistream* open(std::string) const override {
    auto* stream = new binisstream(bytes_.data(), bytes_.size());
    stream->setFlag(binio::BigEndian, false);
    stream->setFlag(binio::FloatIEEE);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  mutable std::vector<uint8_t> bytes_;
};

class RecordingOpl final : public Copl {
 public:
  explicit RecordingOpl(std::vector<TickWrites>& ticks) : ticks_(ticks) {}
  // The chip takes a byte: that is what a port write of the value delivers.
  void write(int reg, int value) override { ticks_.back().push_back({reg, value & 0xFF}); }
  void init() override { ticks_.back().push_back({-1, -1}); }

 private:
  std::vector<TickWrites>& ticks_;
};

class RecordingSink final : public music::OplSink {
 public:
  explicit RecordingSink(std::vector<TickWrites>& ticks) : ticks_(ticks) {}
  void Write(uint8_t reg, uint8_t value) override { ticks_.back().push_back({reg, value}); }
  void Reset() override { ticks_.back().push_back({-1, -1}); }

 private:
  std::vector<TickWrites>& ticks_;
};

inline PlayerRun RunOurs(std::span<const uint8_t> module, int subsong, int ticks) {
  // An exact-size copy, so the address sanitizer sees any read past the module's end.
  const std::vector<uint8_t> bytes(module.begin(), module.end());
  PlayerRun run;
  run.ticks.emplace_back();
  RecordingSink sink(run.ticks);
  music::D00Player player(sink);
  run.loaded = player.Load(bytes);
  if (!run.loaded) return run;
  run.ticks.emplace_back();
  player.Rewind(subsong);
  for (int t = 0; t < ticks; ++t) {
    run.ticks.emplace_back();
    player.Update();
  }
  return run;
}

inline PlayerRun RunAdPlug(std::span<const uint8_t> module, int subsong, int ticks) {
  PlayerRun run;
  run.ticks.emplace_back();
  RecordingOpl opl(run.ticks);
  Cd00Player player(&opl);
  // A name without the .d00 extension: only version 2 to 4 headers are taken.
  run.loaded = player.load("module", MemoryProvider(module));
  if (!run.loaded) return run;
  run.ticks.emplace_back();
  player.rewind(subsong);
  for (int t = 0; t < ticks; ++t) {
    run.ticks.emplace_back();
    player.update();
  }
  return run;
}

inline std::string Describe(const TickWrites& writes) {
  std::string text;
  char item[16];
  for (const ChipWrite& w : writes) {
    if (w.reg < 0) {
      text += " reset";
    } else {
      std::snprintf(item, sizeof item, " %02X=%02X", w.reg, w.value);
      text += item;
    }
  }
  return text.empty() ? " (none)" : text;
}

// The first tick whose writes differ, with both lists.
inline ::testing::AssertionResult SameWrites(const PlayerRun& ours, const PlayerRun& adplug) {
  if (ours.loaded != adplug.loaded) {
    return ::testing::AssertionFailure()
           << "ours " << (ours.loaded ? "loads" : "refuses") << " the module, AdPlug "
           << (adplug.loaded ? "loads" : "refuses") << " it";
  }
  if (ours.ticks.size() != adplug.ticks.size()) {
    return ::testing::AssertionFailure() << "tick counts differ";
  }
  for (size_t t = 0; t < ours.ticks.size(); ++t) {
    if (ours.ticks[t] != adplug.ticks[t]) {
      return ::testing::AssertionFailure()
             << "tick " << t
             << " (0: load, 1: rewind) differs\n  ours:  " << Describe(ours.ticks[t])
             << "\n  AdPlug:" << Describe(adplug.ticks[t]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace music_test
