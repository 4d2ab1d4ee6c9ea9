// A DOSBox Raw OPL file replayed by AdPlug's own player (the one adplay uses, found by AdPlug's
// file detection): every register write it makes, at the millisecond it makes it.
//   const auto writes = testing_support::ReplayWithAdPlug("song.dro", &type);
#pragma once

#include <adplug/adplug.h>
#include <adplug/opl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct TimedWrite {
  int64_t ms = 0;
  int reg = 0;
  int value = 0;
  friend bool operator==(const TimedWrite&, const TimedWrite&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TimedWrite& w) {
  return out << w.ms << " ms: " << std::hex << w.reg << " = " << w.value << std::dec;
}

struct Replay {
  bool loaded = false;
  std::string type;  // AdPlug's name for the format it found
  std::vector<TimedWrite> writes;
  int64_t length_ms = 0;  // where the player's last update ends
};

inline Replay ReplayWithAdPlug(const std::string& path) {
  class TimedOpl final : public Copl {
   public:
    void write(int reg, int value) override { writes.push_back({ms, reg, value & 0xFF}); }
    void init() override {}
    int64_t ms = 0;
    std::vector<TimedWrite> writes;
  };
  TimedOpl opl;
  Replay replay;
  const std::unique_ptr<CPlayer> player(CAdPlug::factory(path, &opl));
  if (player == nullptr) return replay;
  replay.loaded = true;
  replay.type = player->gettype();
  // Each update plays up to a delay, and the next comes after it.
  while (player->update()) opl.ms += std::lround(1000.0 / player->getrefresh());
  replay.writes = std::move(opl.writes);
  replay.length_ms = opl.ms;
  return replay;
}

}  // namespace testing_support
