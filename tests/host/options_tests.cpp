/*
 * Checks the command-line parser in two ways. ParseOptions is called directly on argument lists,
 * and its fields or error text are compared. The built binary is also run through a shell with
 * standard error merged into standard output, so that RunBinary can match the exit code and the
 * start of what it prints; a failed popen or an abnormal exit gives code -1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/common/options.h"

namespace {

TEST(Options, GoodCommandLines) {
  auto r = host::ParseOptions({"--headless", "--frames", "400", "--dump-frames", "out",
                               "--dump-range", "10-20", "--cpu", "286", "--heap-kb", "100"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 400);
  EXPECT_EQ(r.options.dump_dir, "out");
  EXPECT_EQ(r.options.dump_first, 10);
  EXPECT_EQ(r.options.dump_last, 20);
  EXPECT_EQ(r.options.cpu, pc::ProcessorClass::k286);
  // --heap-kb counts kibibytes: 100 becomes 100 x 1024 = 102,400 bytes.
  EXPECT_EQ(r.options.heap_bytes, 100u * 1024);
  // An empty list is accepted, and after --headless, --break-at can stand in place of --frames.
  EXPECT_EQ(host::ParseOptions({}).error, "");
  EXPECT_EQ(host::ParseOptions({"--headless", "--break-at", "5"}).error, "");
}

TEST(Options, BadCommandLinesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  };
  // Each case must fail with an error naming the offending option: --headless alone, a missing or
  // zero count, trailing text, a negative value, a reversed range and an unknown CPU are all
  // refused.
  const Case cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--headless"}, "--headless"},
      {{"--headless", "--frames"}, "--frames"},
      {{"--headless", "--frames", "0"}, "--frames"},
      {{"--headless", "--frames", "12x"}, "--frames"},
      {{"--headless", "--break-at", "-3"}, "--break-at"},
      {{"--headless", "--frames", "3", "--dump-range", "9-2"}, "--dump-range"},
      {{"--headless", "--frames", "3", "--cpu", "186"}, "--cpu"},
      {{"--headless", "--frames", "3", "--heap-kb", "lots"}, "--heap-kb"},
      {{"--scale", "0"}, "--scale"},
      {{"--audio", "x.wav"}, "--audio"},
      {{"--seconds", "5"}, "--seconds"},
  };
  for (const Case& c : cases) {
    const auto r = host::ParseOptions(c.args);
    EXPECT_NE(r.error.find(c.names), std::string::npos) << r.error;
    // An error is a single line, with no newline inside its text.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

// The real binary: exit codes and what it prints.
struct Result {
  int code;
  std::string out;
};

Result RunBinary(const std::string& args) {
  // 2>&1 sends messages from either stream into out.
  const std::string command = std::string(VELMORA_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Result r{-1, {}};
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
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
  // Only the start of the output is compared. Usage errors exit with 2 and begin with "velmora:",
  // and --break-at ends with 255 after printing ^C.
  const Case cases[] = {
      {"--headless --frames 2", 0, "Visit Velmora website: http://velmora.example/\n"},
      {"--headless --break-at 2", 255, "Visit Velmora website: http://velmora.example/\n^C\n"},
      {"--headless --frames 2 --cpu 286", 1, "NO WAY without 386 processor!\n"},
      {"--headless --frames 2 --heap-kb 20", 203, "Runtime error 203 at "},
      {"--headless", 2, "velmora: option '--headless'"},
      {"--bogus", 2, "velmora: unknown option '--bogus'"},
      {"--version", 0, "velmora "},
      {"--help", 0, "Usage: velmora"},
  };
  for (const Case& c : cases) {
    const Result r = RunBinary(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_TRUE(r.out.starts_with(c.output_starts)) << c.args << "\n" << r.out;
  }
}

}  // namespace
