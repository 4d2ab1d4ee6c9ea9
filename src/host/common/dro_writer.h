// The FM chip's register writes with their times as a DOSBox Raw OPL file, version 2.0 (what
// DOSBox captures and AdPlug plays), written completely or not at all (through an OutputFile).
//   host::DroWriter dro;  if (!dro.Open("song.dro")) fail(dro.error());
//   dro.Add(machine.fm().write_log());  machine.fm().ClearLog();   // as the log fills
//   if (!dro.Close(end_of_show)) fail(dro.error());
// Times count from PC power-on in whole milliseconds, the format's unit: a write goes at the
// millisecond it falls in, and the file lasts until `end`, as long as the show it was taken from.
// The file maps every register an OPL2 decodes (timers included); a write to an address the chip
// ignores changes nothing and is left out.
// The format counts its pairs and milliseconds in 32 bits and AdPlug reads at most 2^30 - 1
// pairs (weeks of the song): at that limit the file stops, complete and valid, and Close()
// fails with a message that says so. Written through to a pipe or a device
// (OutputFile::streaming()), the file is held in memory (some 1.4 MB an hour of the song) and
// sent whole at Close, its header counting what follows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "pc/fm_chip.h"

namespace host {

class DroWriter {
 public:
  static constexpr uint32_t kMaxPairs = (1u << 30) - 1;
  // Delay codes, outside the register map: value + 1 ms, and (value + 1) x 256 ms.
  static constexpr uint8_t kShortDelay = 0x7E;
  static constexpr uint8_t kLongDelay = 0x7F;

  explicit DroWriter(uint32_t max_pairs = kMaxPairs) : max_pairs_(max_pairs) {}
  bool Open(const std::string& path);
  // Writes in time order, none earlier than those added before.
  void Add(std::span<const pc::FmWrite> writes);
  // Pads the file to `end` (PC time), fills in the header and names the file.
  bool Close(pc::Nanoseconds end);
  // The file failed or is full: nothing more goes in.
  bool stopped() const { return !file_.ok() || full_; }
  const std::string& error() const { return error_.empty() ? file_.error() : error_; }
  uint32_t pairs() const { return pairs_; }

  // The register each code names: the file's code map.
  static std::span<const uint8_t> CodeMap();

 private:
  bool WaitUntil(int64_t ms);
  bool Pair(uint8_t code, uint8_t value);
  void Flush();

  OutputFile file_;
  uint32_t max_pairs_;
  std::vector<uint8_t> buffer_;
  int64_t ms_ = 0;  // time the pairs so far take
  uint32_t pairs_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace host
