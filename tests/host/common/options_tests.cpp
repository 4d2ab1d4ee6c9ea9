/*
 * Tests ParseOptions on command lines that parse, on lines it refuses, and at both edges of each
 * bounded option, then runs the built binary through a shell to check its exit codes and what it
 * prints. A parse result holds either an empty error and the filled options, or a one-line error
 * naming the option and, for a conflict, the other option. The binary tests read stdout and stderr
 * together and compare only the start of the output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "host/common/options.h"

namespace {

TEST(Options, GoodCommandLines) {
  auto r = host::ParseOptions({"--headless", "--frames", "400", "--dump-frames", "out",
                               "--dump-range", "10-20", "--cpu", "286", "--heap-kb", "100"});
  // An empty error is how a parse reports success.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 400);
  EXPECT_EQ(r.options.dump_dir, "out");
  EXPECT_EQ(r.options.dump_range, std::make_pair(int64_t{10}, int64_t{20}));
  EXPECT_EQ(r.options.cpu, pc::ProcessorClass::k286);
  // --heap-kb is read in units of 1024 bytes.
  EXPECT_EQ(r.options.heap_bytes, 100u * 1024);
  // No arguments at all is a valid command line.
  EXPECT_EQ(host::ParseOptions({}).error, "");
  // --break-at also counts as the bound a headless run needs, where --headless alone is refused.
  EXPECT_EQ(host::ParseOptions({"--headless", "--break-at", "5"}).error, "");
  // The GNU form with '=' reads the same; a value may itself hold '='.
  r = host::ParseOptions({"--headless", "--frames=10", "--audio=a=b.wav", "--heap-kb=0"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.frames, 10);
  EXPECT_EQ(r.options.audio_path, "a=b.wav");
  // Zero is the lower edge of --heap-kb's range, 0 to 4096.
  EXPECT_EQ(r.options.heap_bytes, 0u);
  // A window that ends itself, for a party or a kiosk.
  r = host::ParseOptions({"--frames", "700", "--break-at=900", "--fullscreen"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.break_at, 900);
  // The extension check ignores case: "WEBM", "MKV" and "DRO" are all accepted.
  r = host::ParseOptions({"--record", "Show.WEBM", "--seconds=2.5", "--scale", "2"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.seconds, 2.5);
  // 86400 seconds is the upper edge, and a dot in a folder name is not taken for the extension.
  EXPECT_EQ(host::ParseOptions({"--record", "a.b/c.MKV", "--seconds", "86400"}).error, "");
  // The register log goes with either run that has a virtual clock.
  r = host::ParseOptions({"--headless", "--frames", "5", "--opl-log", "a.b/Song.DRO"});
  ASSERT_EQ(r.error, "");
  // --opl-log needs a virtual clock, so a window run without --headless or --record is refused in
  // the next test.
  EXPECT_EQ(r.options.opl_log_path, "a.b/Song.DRO");
  r = host::ParseOptions({"--record", "r.mp4", "--opl-log=s.dro"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.opl_log_path, "s.dro");
  r = host::ParseOptions({"--screenshot-dir", "shots", "--scale=2"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.screenshot_dir, "shots");
  using Present = host::Options::Present;
  // Without --present the mode is kExact.
  EXPECT_EQ(r.options.present, Present::kExact);
  EXPECT_EQ(host::ParseOptions({"--present", "smooth"}).options.present, Present::kSmooth);
  EXPECT_EQ(host::ParseOptions({"--present=as-made"}).options.present, Present::kAsMade);
  EXPECT_EQ(host::ParseOptions({"--present=exact"}).options.present, Present::kExact);
  // The short forms GNU programs take.
  EXPECT_TRUE(host::ParseOptions({"-V"}).options.version);
  EXPECT_TRUE(host::ParseOptions({"-h"}).options.help);
}

// Each bad command line is refused in one line that names the option (and, for a conflict, both
// options).
TEST(Options, BadCommandLinesNameTheOptions) {
  struct Case {
    std::vector<std::string> args;
    // Every string here must appear somewhere in the one-line error.
    std::vector<const char*> names;
  };
  // The number forms refused include a trailing "x", a hex prefix, a leading "+", an empty value
  // after '=', and for --seconds an exponent and "nan". A path must have a name before its
  // extension, so "dir/.mp4" and "dir.mp4/" are refused, as is a flag such as --headless given a
  // value.
  const Case cases[] = {
      {{"--frobnicate"}, {"--frobnicate"}},
      {{"frames"}, {"'frames'"}},
      {{"--headless"}, {"--headless", "--frames"}},
      {{"--headless", "--frames"}, {"--frames N"}},
      {{"--headless", "--frames", "0"}, {"--frames", "1 to 1000000000"}},
      {{"--headless", "--frames", "1000000001"}, {"--frames", "1 to 1000000000"}},
      {{"--headless", "--frames", "12x"}, {"--frames"}},
      {{"--headless", "--frames", "0x10"}, {"--frames"}},
      {{"--headless", "--frames", "+5"}, {"--frames"}},
      {{"--headless", "--frames="}, {"--frames"}},
      {{"--headless", "--break-at", "-3"}, {"--break-at"}},
      {{"--headless=yes", "--frames", "3"}, {"--headless", "no value"}},
      {{"--headless", "--frames", "3", "--dump-frames", "d", "--dump-range", "9-2"},
       {"--dump-range"}},
      {{"--headless", "--frames", "3", "--cpu", "186"}, {"--cpu"}},
      {{"--headless", "--frames", "3", "--heap-kb", "lots"}, {"--heap-kb", "4096"}},
      {{"--scale", "0"}, {"--scale", "1 to 16"}},
      {{"--record", "r.mp4", "--seconds", "0x10"}, {"--seconds", "86400"}},
      {{"--record", "r.mp4", "--seconds", "1e3"}, {"--seconds"}},
      {{"--record", "r.mp4", "--seconds", "86401"}, {"--seconds", "86400"}},
      {{"--record", "r.mp4", "--seconds", "0"}, {"--seconds"}},
      {{"--record", "r.mp4", "--seconds", "nan"}, {"--seconds"}},
      {{"--record", "x.avi"}, {"--record", ".mp4", ".mkv", ".webm"}},
      {{"--record", "video"}, {"--record", ".mp4"}},
      {{"--record", "dir.mp4/"}, {"--record", ".mp4"}},
      {{"--record", "dir/.mp4"}, {"--record", ".mp4"}},
      {{"--headless", "--frames", "5", "--opl-log", "s.imf"}, {"--opl-log", ".dro"}},
      {{"--headless", "--frames", "5", "--opl-log", "dro"}, {"--opl-log", ".dro"}},
      {{"--headless", "--frames", "5", "--opl-log", "logs/.dro"}, {"--opl-log", ".dro"}},
      {{"--headless", "--frames", "5", "--opl-log"}, {"--opl-log FILE.dro"}},
      {{"--opl-log", "s.dro"}, {"--opl-log", "--headless", "--record"}},
      {{"--frames", "5", "--opl-log", "s.dro"}, {"--opl-log", "--headless", "--record"}},
      {{"--export-song", "s.d00", "--opl-log", "s.dro"}, {"--opl-log", "--export-song"}},
      {{"--headless", "--frames", "5", "--no-sound", "--opl-log", "s.dro"},
       {"--opl-log", "--no-sound"}},
      // Conflicts.
      {{"--audio", "x.wav"}, {"--audio", "--headless"}},
      {{"--seconds", "5"}, {"--seconds", "--record"}},
      {{"--fps", "60"}, {"--fps", "--record"}},
      {{"--headless", "--frames", "5", "--fps", "60"}, {"--fps", "--record"}},
      {{"--export-song", "s.d00", "--record", "r.mp4"}, {"--record", "--export-song"}},
      {{"--export-song", "s.d00", "--frames", "5"}, {"--frames", "--export-song"}},
      {{"--record", "r.mp4", "--headless", "--frames", "5"}, {"--record", "--headless"}},
      {{"--headless", "--frames", "5", "--fullscreen"}, {"--fullscreen", "--headless"}},
      {{"--record", "r.mp4", "--fullscreen"}, {"--fullscreen", "--record"}},
      {{"--headless", "--frames", "5", "--scale", "2"}, {"--scale", "--headless"}},
      {{"--screenshot-dir="}, {"--screenshot-dir", "folder"}},
      {{"--headless", "--frames", "5", "--screenshot-dir", "d"},
       {"--screenshot-dir", "--headless"}},
      {{"--record", "r.mp4", "--screenshot-dir", "d"}, {"--screenshot-dir", "--record"}},
      {{"--present", "blend"}, {"--present", "exact, smooth or as-made"}},
      {{"--headless", "--frames", "5", "--present", "smooth"}, {"--present", "--headless"}},
      {{"--record", "r.mp4", "--present", "exact"}, {"--present", "--record"}},
      {{"-v"}, {"'-v'"}},
      {{"--record", "r.mp4", "--audio", "a.wav"}, {"--audio", "--record"}},
      {{"--record", "r.mp4", "--dump-frames", "d"}, {"--dump-frames", "--record"}},
      {{"--record", "r.mp4", "--frames", "5", "--seconds", "2"}, {"--frames", "--seconds"}},
      {{"--headless", "--frames", "5", "--dump-range", "1-2"}, {"--dump-range", "--dump-frames"}},
      {{"--headless", "--frames", "50", "--dump-frames", "d", "--dump-range", "60-70"},
       {"--dump-range", "--frames", "50"}},
      {{"--headless", "--frames", "90", "--break-at", "40", "--dump-frames", "d", "--dump-range",
        "41-70"},
       {"--dump-range", "--break-at", "40"}},
  };
  for (const Case& c : cases) {
    const auto r = host::ParseOptions(c.args);
    // The first argument labels the case, since the error itself may be empty.
    ASSERT_FALSE(r.error.empty()) << c.args[0];
    for (const char* name : c.names) {
      EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    }
    // Every error must fit on a single line.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

// Every option with a range takes its last value and refuses the first one past it, at both
// ends, in the form --help gives.
TEST(Options, BoundedOptionsTakeTheirEdgesAndRefuseOnePast) {
  struct Case {
    // The options each case needs first, so that the option under test is not refused for a
    // conflict.
    std::vector<std::string> before;  // what makes the option usable
    const char* option;
    std::vector<const char*> taken;
    std::vector<const char*> refused;
  };
  // The largest --frames, so that --heap-kb is tested on a run that is otherwise valid.
  const std::vector<std::string> headless = {"--headless", "--frames", "1000000000"};
  // --dump-range needs --dump-frames and must lie within --frames, hence the largest --frames
  // here.
  const std::vector<std::string> dumping = {"--headless", "--frames", "1000000000", "--dump-frames",
                                            "d"};
  const std::vector<std::string> recording = {"--record", "r.mp4"};
  // --fps is not a range: 60 and 70.086 are taken and 59, 61 and 70 are refused. --seconds takes
  // 86400.0 but refuses 86400.1.
  const Case cases[] = {
      {{"--headless"}, "--frames", {"1", "1000000000"}, {"0", "1000000001"}},
      {{"--headless"}, "--break-at", {"1", "1000000000"}, {"0", "1000000001"}},
      {dumping, "--dump-range", {"1-1", "1000000000-1000000000"}, {"0-1", "1-1000000001"}},
      {recording, "--seconds", {"0.1", "86400", "86400.0"}, {"0", "0.0", "86400.1", "86401"}},
      {recording, "--frames", {"1", "1000000000"}, {"0", "1000000001"}},
      {recording, "--fps", {"60", "70.086"}, {"59", "61", "70"}},
      {{}, "--scale", {"1", "16"}, {"0", "17"}},
      {recording, "--scale", {"1", "16"}, {"0", "17"}},
      {headless, "--heap-kb", {"0", "4096"}, {"-1", "4097"}},
  };
  for (const Case& c : cases) {
    auto with = [&](const char* value) {
      std::vector<std::string> args = c.before;
      args.push_back(c.option);
      args.push_back(value);
      return host::ParseOptions(args);
    };
    for (const char* value : c.taken) {
      EXPECT_EQ(with(value).error, "") << c.option << " " << value;
    }
    for (const char* value : c.refused) {
      const std::string error = with(value).error;
      // A refusal quotes both the option and the value exactly as given, in the form "option 'X':
      // 'V'".
      EXPECT_NE(error.find(std::string("option '") + c.option + "': '" + value + "'"),
                std::string::npos)
          << c.option << " " << value << ": " << error;
    }
  }
}

// The real binary: exit codes and what it prints.
struct Result {
  // -1 when the binary did not exit normally or could not be started.
  int code;
  std::string out;
};

Result RunBinary(const std::string& args) {
  // "2>&1" comes before the arguments, so stderr is joined to the pipe first, and a later
  // ">/dev/full" in args redirects stdout alone while its error still reaches the pipe.
  const std::string command = std::string(VELMORA_BINARY) + " 2>&1 " + args;
  FILE* pipe = popen(command.c_str(), "r");
  Result r{-1, {}};
  // If popen fails, the result keeps code -1 and empty output.
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // pclose returns a wait status, not an exit code, so it is decoded with WIFEXITED and
  // WEXITSTATUS.
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(VelmoraBinary, ExitCodesAndMessages) {
  struct Case {
    const char* args;
    int code;
    const char* output_starts;
  };
  // Exit codes: 0 for a run that ends normally, 255 for one stopped by --break-at (its output ends
  // in "^C"), 1 and 203 for the program's own refusals, and 2 for a bad command line or a failed
  // write to stdout.
  const Case cases[] = {
      {"--headless --frames 2", 0, "Visit Velmora website: http://velmora.example/\n"},
      {"--headless --break-at 2", 255, "Visit Velmora website: http://velmora.example/\n^C\n"},
      {"--headless --frames 2 --cpu 286", 1, "NO WAY without 386 processor!\n"},
      {"--headless --frames 2 --heap-kb 20", 203, "Runtime error 203 at "},
      {"--headless", 2, "velmora: option '--headless'"},
      {"--bogus", 2, "velmora: unknown option '--bogus'"},
      {"--version", 0, "velmora " VELMORA_VERSION "\nCopyright (C) "},
      {"-V", 0, "velmora " VELMORA_VERSION "\nCopyright (C) "},
      {"--help", 0, "Usage: velmora"},
      {"--frames=1 --headless --no-sound", 0, "Visit Velmora website"},
      {"--help >/dev/full", 2, "velmora: cannot write to the standard output: No space left"},
      {"--version >/dev/full", 2, "velmora: cannot write to the standard output"},
      {"--record x.avi", 2, "velmora: option '--record': 'x.avi' does not end in .mp4, .mkv or"},
      {"--screenshot-dir /nonexistent", 2,
       "velmora: option '--screenshot-dir': '/nonexistent' is not a folder: No such file"},
      {"--headless --frames 2 --opl-log x.imf", 2,
       "velmora: option '--opl-log': 'x.imf' does not end in .dro (a DOSBox Raw OPL file)\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunBinary(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    // Only the start of the output is compared, so later lines can change without breaking a case.
    EXPECT_TRUE(r.out.starts_with(c.output_starts)) << c.args << "\n" << r.out;
  }
}

// --help fits a terminal of 80 columns (79 and the cursor) and ends by saying where to report
// bugs, as GNU programs do.
TEST(VelmoraBinary, HelpFitsEightyColumnsAndSaysWhereToReportBugs) {
  // Help goes to stdout with exit code 0.
  const Result r = RunBinary("--help");
  ASSERT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  // getline drops the newline, so 79 is the longest line that leaves room for the cursor.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_NE(r.out.find("\nReport bugs to: <"), std::string::npos) << r.out;
}

}  // namespace
