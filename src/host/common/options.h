// The command line of `velmora`. Every option here is a contract that scripts and tests use.
//   host::ParseResult r = host::ParseOptions({argv + 1, argv + argc});
//   if (!r.error.empty()) { print r.error and host::kUsageHint; exit 2; }
// One table holds the options; each takes its value as `--option VALUE` or `--option=VALUE`.
// Combinations that contradict each other are refused here, naming both options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/look.h"
#include "pc/runtime.h"

namespace host {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::optional<int64_t> frames;    // a keystroke arrives during frame N
  std::optional<int64_t> break_at;  // Ctrl-Break during frame N
  std::string dump_dir;
  std::optional<std::pair<int64_t, int64_t>> dump_range;  // first and last frame dumped
  pc::ProcessorClass cpu = pc::ProcessorClass::k386;
  uint32_t heap_bytes = pc::Runtime::kDefaultHeapBytes;
  bool sound = true;
  std::string audio_path;         // headless: the sound as a WAV file
  std::string opl_log_path;       // headless or recording: the FM register writes as a .dro
  std::string export_song;        // write the song module and exit
  std::string record_path;        // record a video of the show
  std::optional<double> seconds;  // recording length
  int record_fps = 0;             // recording frame rate: 60, or 0 for the VGA's own 70.086
  bool fullscreen = false;
  int scale = 0;               // window scale; 0 = the largest that fits
  Look look = Look::kSharp;    // the picture on the window and in a recording
  std::string screenshot_dir;  // where F12 saves; empty: the current folder
  // How the window meets a display of another rate: whole frames picked per refresh, the two
  // frames around each refresh mixed, or each frame presented as it is made.
  enum class Present { kExact, kSmooth, kAsMade };
  Present present = Present::kExact;
};

struct ParseResult {
  Options options;
  std::string error;  // one line naming the option; empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
inline constexpr char kUsageHint[] = "Try 'velmora --help' for more information.";

}  // namespace host
