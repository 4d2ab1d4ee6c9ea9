#include "host/common/options.h"

#include <charconv>
#include <cmath>

namespace host {

namespace {

bool ParseInt(const std::string& text, int64_t min, int64_t max, int64_t& out) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return false;
  out = value;
  return true;
}

bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value) || value <= 0 || value > 24 * 3600) {
      return false;
    }
    out = value;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string UsageText() {
  return "Usage: velmora [OPTION]...\n"
         "The Velmora intro. With no option it opens a window and runs the show until a key\n"
         "(Alt+Enter or F11: fullscreen; F12: screenshot to the current folder).\n"
         "\n"
         "  --headless          no window and no sound device; a virtual clock, as fast as it "
         "goes\n"
         "                      (needs --frames or --break-at)\n"
         "  --frames N          a key arrives during frame N: N frames, then the normal ending\n"
         "  --break-at N        Ctrl-Break during frame N (exit code 255)\n"
         "  --dump-frames DIR   write each shown frame as DIR/frame-NNNNNN.png and the fade as\n"
         "                      DIR/fade-NN.png (indexed PNG, 320x200)\n"
         "  --dump-range A-B    only dump frames A to B\n"
         "  --audio FILE.wav    headless: write the sound (16-bit PCM, 48 kHz, mono)\n"
         "  --no-sound          run as a machine without a sound card\n"
         "  --record FILE       record a video with sound (.mp4, .mkv or .webm) and exit\n"
         "  --seconds S         length of a recording (default 30)\n"
         "  --fullscreen        start in fullscreen (Alt+Enter or F11 toggle it)\n"
         "  --scale N           window or recording size as a multiple of 320x240\n"
         "  --export-song FILE  write the song module (D00) and exit\n"
         "  --cpu 8086|286|386  the processor class the machine reports (default 386)\n"
         "  --heap-kb N         free heap of the machine in KB (default 550)\n"
         "  --help              this text\n"
         "  --version           the version\n"
         "\n"
         "Exit codes: 0 after a key, 1 on a processor older than a 386, 203 out of memory,\n"
         "255 after Ctrl-Break, 2 for a bad command line, no display or a failed recording.\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  auto fail = [&](const std::string& message) {
    result.error = "velmora: " + message;
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--no-sound") {
      o.sound = false;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--frames" || arg == "--break-at") {
      int64_t n = 0;
      if (!value(v)) return fail("option '" + arg + "' needs a frame number");
      if (!ParseInt(v, 1, 1'000'000'000, n)) {
        return fail("option '" + arg + "': '" + v + "' is not a frame number from 1");
      }
      (arg == "--frames" ? o.frames : o.break_at) = n;
    } else if (arg == "--dump-frames") {
      if (!value(o.dump_dir) || o.dump_dir.empty()) {
        return fail("option '--dump-frames' needs a folder");
      }
    } else if (arg == "--dump-range") {
      if (!value(v)) return fail("option '--dump-range' needs A-B");
      const size_t dash = v.find('-');
      int64_t a = 0, b = 0;
      if (dash == std::string::npos || !ParseInt(v.substr(0, dash), 1, INT64_MAX, a) ||
          !ParseInt(v.substr(dash + 1), 1, INT64_MAX, b) || b < a) {
        return fail("option '--dump-range': '" + v + "' is not a range A-B with 1 <= A <= B");
      }
      o.dump_first = a;
      o.dump_last = b;
    } else if (arg == "--cpu") {
      if (!value(v)) return fail("option '--cpu' needs 8086, 286 or 386");
      if (v == "8086") {
        o.cpu = pc::ProcessorClass::k8086;
      } else if (v == "286") {
        o.cpu = pc::ProcessorClass::k286;
      } else if (v == "386" || v == "486" || v == "586") {
        o.cpu = pc::ProcessorClass::k386;
      } else {
        return fail("option '--cpu': '" + v + "' is not one of 8086, 286, 386");
      }
    } else if (arg == "--heap-kb") {
      int64_t kb = 0;
      if (!value(v)) return fail("option '--heap-kb' needs a size in KB");
      if (!ParseInt(v, 0, 4096, kb)) {
        return fail("option '--heap-kb': '" + v + "' is not a size from 0 to 4096 KB");
      }
      o.heap_bytes = static_cast<uint32_t>(kb * 1024);
    } else if (arg == "--audio") {
      if (!value(o.audio_path) || o.audio_path.empty()) {
        return fail("option '--audio' needs a file name");
      }
    } else if (arg == "--export-song") {
      if (!value(o.export_song) || o.export_song.empty()) {
        return fail("option '--export-song' needs a file name");
      }
    } else if (arg == "--record") {
      if (!value(o.record_path) || o.record_path.empty()) {
        return fail("option '--record' needs a file name");
      }
    } else if (arg == "--seconds") {
      double s = 0;
      if (!value(v)) return fail("option '--seconds' needs a length in seconds");
      if (!ParseSeconds(v, s)) return fail("option '--seconds': '" + v + "' is not a length");
      o.seconds = s;
    } else if (arg == "--scale") {
      int64_t n = 0;
      if (!value(v)) return fail("option '--scale' needs a whole number");
      if (!ParseInt(v, 1, 16, n)) return fail("option '--scale': '" + v + "' is not 1 to 16");
      o.scale = static_cast<int>(n);
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  if (o.help || o.version) return result;
  if (o.headless && !o.frames && !o.break_at && o.record_path.empty()) {
    return fail("option '--headless' needs --frames N or --break-at N to end the show");
  }
  if (!o.audio_path.empty() && !o.headless) {
    return fail("option '--audio' goes with --headless");
  }
  if (!o.dump_dir.empty() && !o.headless) {
    return fail("option '--dump-frames' goes with --headless");
  }
  if (o.seconds && o.record_path.empty()) return fail("option '--seconds' goes with --record");
  return result;
}

}  // namespace host
