/*
 * Turns the command-line words into an Options value or an error message. ParseOptions walks the
 * words and finds each option in kOptions by name. It takes the value from after '=' or from the
 * next word, and lets that entry's apply function check and store it, while Given records which
 * options were accepted. Afterwards CheckCombination enforces the rules between options, unless
 * help or version was asked for. Each failure stops parsing at once with one message that starts
 * "velmora: ".
 */
#include "host/common/options.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "host/common/file_extension.h"

namespace host {

namespace {

// These upper bounds match the numbers spelled out in the messages and in UsageText.
constexpr int64_t kMaxFrames = 1'000'000'000;
constexpr int64_t kMaxSeconds = 24 * 3600;
// 4096 KB is 4194304 bytes, which fits the uint32_t heap size.
constexpr int64_t kMaxHeapKb = 4096;
constexpr int64_t kMaxScale = 16;

// Decimal digits only: no sign, no base prefix, no spaces.
bool ParseDecimal(std::string_view text, int64_t min, int64_t max, int64_t& out) {
  // At most 18 digits keeps value * 10 + 9 inside int64_t, since 10^18 - 1 is below 2^63. Any
  // longer string fails, even one made only of leading zeros.
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Leading zeros are accepted: "007" gives 7.
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// A length in seconds: decimal digits with an optional fraction ("2", "2.5"), above 0.
bool ParseSeconds(std::string_view text, double& out) {
  // "2.5" splits into whole "2" and fraction "5". ".5" has an empty whole, which is allowed when a
  // fraction follows, and w stays 0. "" and "." fail in ParseDecimal, because the whole is empty
  // with no fraction.
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  int64_t w = 0;
  if (!(whole.empty() && !fraction.empty()) && !ParseDecimal(whole, 0, kMaxSeconds, w)) {
    return false;
  }
  // A trailing dot with no digits after it, as in "2.", is rejected.
  if (dot != std::string_view::npos && fraction.empty()) return false;
  double value = static_cast<double>(w);
  double scale = 0.1;
  // Each fraction digit adds its tenth, hundredth and so on. A second dot, as in "1.2.3", is not a
  // digit and fails.
  for (const char c : fraction) {
    if (c < '0' || c > '9') return false;
    value += (c - '0') * scale;
    scale /= 10;
  }
  // The whole part is already at most 86400, but a fraction can pass it, so "86400.5" fails. "0"
  // and "0.0" fail as not above 0.
  if (value <= 0 || value > static_cast<double>(kMaxSeconds)) return false;
  out = value;
  return true;
}

// What an option does with its value: empty when it took it, else why not (after "'VALUE' ").
using Apply = std::string (*)(Options& o, const std::string& value);

// One entry of the option table: its name without the dashes, the word used for its value in
// messages, and the function that checks and stores the value.
struct OptionSpec {
  const char* name;
  // ParseOptions uses null both to refuse "=VALUE" and to avoid taking the next word as a value.
  const char* value_name;  // null for a switch
  Apply apply;
};

// Shared by --frames and --break-at, which fill different optionals.
std::string FrameNumber(std::optional<int64_t>& out, const std::string& v) {
  int64_t n = 0;
  if (!ParseDecimal(v, 1, kMaxFrames, n)) return "is not a frame number from 1 to 1000000000";
  out = n;
  return "";
}

// Shared by --audio and --export-song. Here only an empty name is refused.
std::string NotEmpty(std::string& out, const std::string& v) {
  if (v.empty()) return "is not a file name";
  out = v;
  return "";
}

// Every option of the command line, in the order --help lists them.
const std::array kOptions = {
    OptionSpec{"headless", nullptr,
               [](Options& o, const std::string&) { return (o.headless = true, std::string()); }},
    OptionSpec{"frames", "N",
               [](Options& o, const std::string& v) { return FrameNumber(o.frames, v); }},
    OptionSpec{"break-at", "N",
               [](Options& o, const std::string& v) { return FrameNumber(o.break_at, v); }},
    OptionSpec{"dump-frames", "DIR",
               [](Options& o, const std::string& v) {
                 // The comma expression stores the folder and yields an empty string, which means
                 // success.
                 return v.empty() ? std::string("is not a folder name") : (o.dump_dir = v, "");
               }},
    OptionSpec{"dump-range", "A-B",
               [](Options& o, const std::string& v) {
                 // Splits at the first dash: "10-20" gives 10 and 20. "20-10", "10-" and "-20"
                 // fail, and a second dash lands in B, where ParseDecimal fails it.
                 const size_t dash = v.find('-');
                 int64_t a = 0, b = 0;
                 if (dash == std::string::npos ||
                     !ParseDecimal(std::string_view(v).substr(0, dash), 1, kMaxFrames, a) ||
                     !ParseDecimal(std::string_view(v).substr(dash + 1), 1, kMaxFrames, b) ||
                     b < a) {
                   return std::string("is not a range A-B with 1 <= A <= B <= 1000000000");
                 }
                 o.dump_range = {a, b};
                 return std::string();
               }},
    OptionSpec{"audio", "FILE.wav",
               [](Options& o, const std::string& v) { return NotEmpty(o.audio_path, v); }},
    OptionSpec{"opl-log", "FILE.dro",
               [](Options& o, const std::string& v) {
                 // FileExtension lowercases, so "LOG.DRO" is accepted.
                 if (FileExtension(v) != "dro") {
                   return std::string("does not end in .dro (a DOSBox Raw OPL file)");
                 }
                 o.opl_log_path = v;
                 return std::string();
               }},
    OptionSpec{"no-sound", nullptr,
               [](Options& o, const std::string&) { return (o.sound = false, std::string()); }},
    OptionSpec{"record", "FILE",
               [](Options& o, const std::string& v) {
                 const std::string ext = FileExtension(v);
                 // Only the extension is checked here; it picks the container format.
                 if (ext != "mp4" && ext != "mkv" && ext != "webm") {
                   return std::string("does not end in .mp4, .mkv or .webm");
                 }
                 o.record_path = v;
                 return std::string();
               }},
    OptionSpec{"seconds", "S",
               [](Options& o, const std::string& v) {
                 double s = 0;
                 if (!ParseSeconds(v, s)) {
                   return std::string("is not a length in seconds above 0, up to 86400");
                 }
                 o.seconds = s;
                 return std::string();
               }},
    OptionSpec{"fps", "RATE",
               [](Options& o, const std::string& v) {
                 // Only these exact texts are accepted, so "60.0" and "70" fail. The text "70.086"
                 // is stored in record_fps as 0.
                 if (v == "60") {
                   o.record_fps = 60;
                 } else if (v == "70.086") {
                   o.record_fps = 0;
                 } else {
                   return std::string("is not 60 or 70.086");
                 }
                 return std::string();
               }},
    OptionSpec{"fullscreen", nullptr,
               [](Options& o, const std::string&) { return (o.fullscreen = true, std::string()); }},
    OptionSpec{"scale", "N",
               [](Options& o, const std::string& v) {
                 int64_t n = 0;
                 // 0 and anything above 16 fail.
                 if (!ParseDecimal(v, 1, kMaxScale, n)) return std::string("is not 1 to 16");
                 o.scale = static_cast<int>(n);
                 return std::string();
               }},
    OptionSpec{"screenshot-dir", "DIR",
               [](Options& o, const std::string& v) {
                 return v.empty() ? std::string("is not a folder name")
                                  : (o.screenshot_dir = v, "");
               }},
    OptionSpec{"present", "HOW",
               [](Options& o, const std::string& v) {
                 // Each word picks one Options::Present value, and matching is exact and
                 // case-sensitive.
                 if (v == "exact") {
                   o.present = Options::Present::kExact;
                 } else if (v == "smooth") {
                   o.present = Options::Present::kSmooth;
                 } else if (v == "as-made") {
                   o.present = Options::Present::kAsMade;
                 } else {
                   return std::string("is not exact, smooth or as-made");
                 }
                 return std::string();
               }},
    OptionSpec{"export-song", "FILE",
               [](Options& o, const std::string& v) { return NotEmpty(o.export_song, v); }},
    OptionSpec{"cpu", "CLASS",
               [](Options& o, const std::string& v) {
                 if (v == "8086") {
                   o.cpu = pc::ProcessorClass::k8086;
                 } else if (v == "286") {
                   o.cpu = pc::ProcessorClass::k286;
                 } else if (v == "386" || v == "486" || v == "586") {
                   o.cpu = pc::ProcessorClass::k386;
                 } else {
                   return std::string("is not one of 8086, 286, 386");
                 }
                 return std::string();
               }},
    OptionSpec{"heap-kb", "N",
               [](Options& o, const std::string& v) {
                 int64_t kb = 0;
                 if (!ParseDecimal(v, 0, kMaxHeapKb, kb)) {
                   return std::string("is not a size from 0 to 4096 KB");
                 }
                 // KB to bytes: 550 gives 563200.
                 o.heap_bytes = static_cast<uint32_t>(kb * 1024);
                 return std::string();
               }},
    OptionSpec{"help", nullptr,
               [](Options& o, const std::string&) { return (o.help = true, std::string()); }},
    OptionSpec{"version", nullptr,
               [](Options& o, const std::string&) { return (o.version = true, std::string()); }},
};

// Which options were given, to name both sides of a conflict.
struct Given {
  // One flag per kOptions entry, in the same order. ParseOptions sets a flag only after the
  // option's value was accepted.
  std::array<bool, kOptions.size()> flags{};
  bool operator()(std::string_view name) const {
    // Linear lookup by name; a name that is not in kOptions reads as not given.
    for (size_t i = 0; i < kOptions.size(); ++i) {
      if (name == kOptions[i].name) return flags[i];
    }
    return false;
  }
};

// The first rule the combination breaks, or empty.
std::string CheckCombination(const Options& o, const Given& given) {
  // Builds the usual conflict message, naming a first.
  auto both = [](const char* a, const char* b) {
    return std::string("options '--") + a + "' and '--" + b + "' do not go together";
  };
  // The modes: a window (no option), --headless, --record, --export-song.
  const char* modes[] = {"headless", "record", "export-song"};
  // Each of the three pairs of modes is checked once, in this order, so "--record --headless" is
  // reported as headless and record.
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = i + 1; j < 3; ++j) {
      if (given(modes[i]) && given(modes[j])) return both(modes[i], modes[j]);
    }
  }
  // --export-song goes with no other option except --help and --version.
  if (given("export-song")) {
    for (const OptionSpec& option : kOptions) {
      const std::string_view name = option.name;
      if (given(name) && name != "export-song" && name != "help" && name != "version") {
        return both("export-song", option.name);
      }
    }
  }
  // --fullscreen belongs to the window mode alone.
  for (const char* mode : {"headless", "record"}) {
    if (given(mode) && given("fullscreen")) return both("fullscreen", mode);
  }
  // --scale is still allowed with --record, where it sets the recording's size.
  if (given("headless") && given("scale")) return both("scale", "headless");
  for (const char* mode : {"headless", "record"}) {
    if (given(mode) && given("screenshot-dir")) return both("screenshot-dir", mode);
    if (given(mode) && given("present")) return both("present", mode);
  }
  // The conflict with --record is tested before the need for --headless. So "--audio a.wav
  // --record v.mp4" names --record instead of asking for --headless.
  for (const char* headless_only : {"audio", "dump-frames"}) {
    if (given(headless_only) && given("record")) return both(headless_only, "record");
    if (given(headless_only) && !given("headless")) {
      return std::string("option '--") + headless_only + "' goes with --headless";
    }
  }
  // The register log needs --headless or --record, and either one satisfies this rule.
  if (given("opl-log") && !given("headless") && !given("record")) {
    return "option '--opl-log' goes with --headless or --record";
  }
  // Without a card the writes go nowhere: there would be nothing to log.
  if (given("opl-log") && given("no-sound")) return both("opl-log", "no-sound");
  // A range is meaningless without the folder the frames are dumped to.
  if (given("dump-range") && !given("dump-frames")) {
    return "option '--dump-range' goes with --dump-frames";
  }
  // --seconds and --fps only shape a recording.
  if (given("seconds") && !given("record")) return "option '--seconds' goes with --record";
  if (given("fps") && !given("record")) return "option '--fps' goes with --record";
  if (given("seconds") && given("frames")) {
    return "options '--frames' and '--seconds' both set the length of the recording; use one";
  }
  // Uses the parsed values, not the flags; either end condition is enough.
  if (o.headless && !o.frames && !o.break_at) {
    return "option '--headless' needs --frames N or --break-at N to end the show";
  }
  // Only the range's start is checked against the end of the show, so B may lie beyond it. For
  // example, --frames 100 --break-at 50 --dump-range 60-80 gives shown = 50, and because frames is
  // not 50 the message names --break-at.
  if (o.dump_range) {
    const int64_t shown = std::min(o.frames.value_or(kMaxFrames), o.break_at.value_or(kMaxFrames));
    if (o.dump_range->first > shown) {
      return "option '--dump-range': frame " + std::to_string(o.dump_range->first) +
             " is beyond the show, which ends after frame " + std::to_string(shown) + " (" +
             (o.frames && *o.frames == shown ? "--frames" : "--break-at") + ")";
    }
  }
  // Empty means every rule holds.
  return "";
}

}  // namespace

// The --help text. Its option order, limits and defaults are kept in step with kOptions and the
// parsers' messages by hand.
std::string UsageText() {
  return "Usage: velmora [OPTION]...\n"
         "The Velmora intro. With no option it opens a window and runs the show until a\n"
         "key (Alt+Enter or F11: fullscreen; F12: screenshot).\n"
         "Options take their value as --option VALUE or --option=VALUE; numbers are\n"
         "decimal.\n"
         "\n"
         "  --headless          no window and no sound device; a virtual clock, as fast\n"
         "                      as it goes (needs --frames or --break-at)\n"
         "  --frames N          a key arrives during frame N (1 to 1000000000): N frames,\n"
         "                      then the normal ending; in the window too\n"
         "  --break-at N        Ctrl-Break during frame N (exit code 255); in the window\n"
         "                      too\n"
         "  --dump-frames DIR   headless: write each shown frame as DIR/frame-NNNNNN.png\n"
         "                      and the fade as DIR/fade-NN.png (indexed PNG, 320x200)\n"
         "  --dump-range A-B    only dump frames A to B\n"
         "  --audio FILE.wav    headless: write the sound (16-bit PCM, 48 kHz, mono;\n"
         "                      stops at the format's 4 GB, 12.4 hours)\n"
         "  --opl-log FILE.dro  headless or recording: every FM register write, timed in\n"
         "                      ms from power-on, as a DOSBox Raw OPL v2.0 file (plays in\n"
         "                      adplay)\n"
         "  --no-sound          run as a machine without a sound card\n"
         "  --record FILE       record a video with sound (.mp4, .mkv or .webm) and exit\n"
         "  --seconds S         length of a recording (default 30, up to 86400)\n"
         "  --fps RATE          frame rate of a recording: 70.086 (the VGA's own,\n"
         "                      default) or 60 (for video sites; frames dropped evenly,\n"
         "                      the sound unchanged)\n"
         "  --fullscreen        start the window in fullscreen (Alt+Enter or F11 toggle\n"
         "                      it)\n"
         "  --scale N           window or recording size as a multiple of 320x240 (1 to\n"
         "                      16)\n"
         "  --screenshot-dir DIR\n"
         "                      where F12 saves screenshots (default: the current\n"
         "                      folder): velmora-DATE-NNN.png, the VGA's 320x200 pixels\n"
         "                      (indexed, shown 4:3 by viewers that read their density),\n"
         "                      and velmora-DATE-NNN-4x3.png, 1600x1200 with each pixel\n"
         "                      a 5x6 block, 4:3 everywhere (web browsers too)\n"
         "  --present HOW       how a display of another rate than 70 Hz shows the\n"
         "                      show: exact (default: whole frames, those skipped or\n"
         "                      repeated evenly spread), smooth (the two frames around\n"
         "                      each refresh mixed by time) or as-made (each frame when\n"
         "                      it is made, for variable refresh)\n"
         "  --export-song FILE  write the song module (D00) and exit\n"
         "  --cpu 8086|286|386  the processor class the machine reports (default 386)\n"
         "  --heap-kb N         free heap of the machine in KB (0 to 4096, default 550)\n"
         "  -h, --help          this text\n"
         "  -V, --version       the version\n"
         "\n"
         "Outputs: a file is written under a temporary name beside it and renamed when\n"
         "complete; a symbolic link is followed (the file it names is written, the link\n"
         "stays). A FIFO, a device or a socket is written through, never replaced: a WAV\n"
         "then gives its sizes as unknown (0xFFFFFFFF, as ffmpeg streams one), a register\n"
         "log goes whole at the end, an MP4 is fragmented.\n"
         "\n"
         "Exit codes:\n"
         "  0         the show ended by a key (also --frames, SIGTERM, SIGHUP)\n"
         "  1         the processor is older than a 386 (--cpu)\n"
         "  2         a bad command line; no display, or the display lost; an output not\n"
         "            written completely (a message names each file and the reason, and\n"
         "            nothing incomplete is left under its name)\n"
         "  70        an internal error (a message says which)\n"
         "  129, 130, 143  a recording ended by SIGHUP, SIGINT or SIGTERM (nothing kept)\n"
         "  203       out of memory (the run-time's report; --heap-kb)\n"
         "  255       Ctrl-Break (also --break-at, SIGINT)\n";
}

// args must not include the program name, because a first word without "--" is an unexpected
// argument.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Given given;
  // Each failure returns the options parsed so far together with the message.
  auto fail = [&](const std::string& message) {
    result.error = "velmora: " + message;
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> value;
    // Only the exact short forms are translated, so "-h=1" and "-hV" fail as unexpected arguments.
    if (arg == "-h") name = "--help";
    if (arg == "-V") name = "--version";
    if (!name.starts_with("--") || name == "--") return fail("unexpected argument '" + arg + "'");
    // "--frames=10" splits at the first '=' into "--frames" and "10". "--record=" gives an empty
    // value, which the option's own check refuses.
    if (const size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    size_t index = 0;
    // compare returns 0 on a match, after skipping the two dashes.
    while (index < kOptions.size() && name.compare(2, std::string::npos, kOptions[index].name)) {
      ++index;
    }
    if (index == kOptions.size()) return fail("unknown option '" + name + "'");
    const OptionSpec& option = kOptions[index];
    if (option.value_name == nullptr && value) {
      return fail("option '" + name + "' takes no value");
    }
    // A value-taking option with no '=' takes the next word, whatever it looks like. So "--record
    // --headless" takes "--headless" as the file name, which then fails the extension check.
    if (option.value_name != nullptr && !value) {
      if (i + 1 >= args.size()) {
        return fail("option '" + name + "' needs a value: " + name + " " + option.value_name);
      }
      value = args[++i];
    }
    // A repeated option is applied again, so its later value wins.
    if (const std::string why = option.apply(result.options, value.value_or("")); !why.empty()) {
      return fail("option '" + name + "': '" + *value + "' " + why);
    }
    // Set only after the value was accepted, so a refused option never counts as given.
    given.flags[index] = true;
  }
  // Help and version skip the combination rules, so "--headless --help" succeeds. Every word was
  // already parsed, so a bad word anywhere still fails first.
  if (result.options.help || result.options.version) return result;
  if (const std::string why = CheckCombination(result.options, given); !why.empty()) {
    return fail(why);
  }
  return result;
}

}  // namespace host
