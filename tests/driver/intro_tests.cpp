// The whole program on the virtual clock: start-up, frame loop, shutdown, exit codes.
#include <gtest/gtest.h>

#include <string>

#include "driver/intro.h"
#include "host/headless/session.h"
#include "support/intro_program.h"

namespace {

// frames_shown counts only retraces seen while the VGA is in mode 0x13, so the retraces of the
// fade are included. modes lists each mode set, in order.
struct Outcome {
  int exit_code = -1;
  std::string console;       // what reached standard output
  int64_t frames_shown = 0;  // retraces seen in mode 13h
  std::vector<uint8_t> modes;
  int keys_left = 0;
  pc::TextScreen text;
  uint32_t heap_used = 0;
};

// config must be filled in before Go. session points to a session that lives on Go's stack, so it
// is valid only while Go runs.
struct ShowRun {
  pc::MachineConfig config;
  host::HeadlessSession* session = nullptr;

  // The script runs before Run so that it can queue keys or schedule events for particular frames.
  // Keyboard, text screen and heap are read after the program has exited.
  Outcome Go(const std::function<void(host::HeadlessSession&)>& script) {
    host::HeadlessSession s(config);
    session = &s;
    Outcome out;
    s.machine().runtime().set_output([&](std::string_view t) { out.console += t; });
    s.on_retrace = [&](int64_t, const pc::Vga& vga) {
      if (vga.mode() == 0x13) ++out.frames_shown;
    };
    s.on_mode_set = [&](uint8_t mode) { out.modes.push_back(mode); };
    script(s);
    out.exit_code = s.Run(testing_support::RunIntro);
    out.keys_left = s.machine().keyboard().count();
    out.text = s.machine().vga().text();
    out.heap_used = s.machine().runtime().heap_used();
    return out;
  }
};

// The trailing spaces are cut off. For a blank row, find_last_not_of returns npos, and npos + 1
// wraps to 0, giving an empty string.
std::string Row(const pc::TextScreen& text, int row) {
  std::string s;
  for (int c = 0; c < pc::TextScreen::kColumns; ++c) s += text.CharAt(row, c);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// This equals the 64 retraces, one per pass, that the palette fade takes.
constexpr int kFadeRetraces = 64;

TEST(Intro, AKeyDuringFrameNEndsTheShowAfterNFramesWithTheFarewellLine) {
  for (int64_t n : {1, 2, 5, 70}) {
    // A key in frame n should give exactly n frames of the show plus the fade.
    const Outcome out = ShowRun{}.Go([&](host::HeadlessSession& s) { s.KeyDuringFrame(n); });
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.frames_shown, n + kFadeRetraces) << n;
    EXPECT_EQ(out.console, std::string(driver::kFarewellLine) + "\n");
    EXPECT_EQ(out.keys_left, 0);
    EXPECT_EQ(out.heap_used, 0u);  // every block released with its size
    EXPECT_EQ(out.modes, (std::vector<uint8_t>{0x13, 0x03}));
    // The farewell line stands on the first row of a cleared text screen.
    EXPECT_EQ(Row(out.text, 0), driver::kFarewellLine);
    EXPECT_EQ(Row(out.text, 1), "");
    EXPECT_EQ(out.text.cursor_row, 1);
    EXPECT_EQ(out.text.cursor_column, 0);
  }
}

TEST(Intro, AKeyWaitingBeforeTheLoopGivesExactlyOneFrameAndIsConsumed) {
  const Outcome out =
      ShowRun{}.Go([](host::HeadlessSession& s) { s.machine().keyboard().Press(0x011B); });
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.frames_shown, 1 + kFadeRetraces);
  EXPECT_EQ(out.keys_left, 0);
}

// The loop takes one key to end, so of the two keys pressed in frame 3, one remains in the buffer.
TEST(Intro, TwoKeysInOneFrameLeaveOneInTheBuffer) {
  const Outcome out = ShowRun{}.Go([](host::HeadlessSession& s) {
    s.DuringFrame(3, [](pc::Machine& m) {
      m.keyboard().Press(0x1E61);
      m.keyboard().Press(0x3062);
    });
  });
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.frames_shown, 3 + kFadeRetraces);
  EXPECT_EQ(out.keys_left, 1);
}

// After the shutdown, the break is echoed as ^C on the row below the farewell line, and the exit
// code is 255.
TEST(Intro, CtrlBreakRunsTheShutdownThenEchoesTheBreakAndExits255) {
  const Outcome out = ShowRun{}.Go([](host::HeadlessSession& s) {
    s.machine().keyboard().Press(0x1E61);  // typed earlier; the break empties the buffer
    s.BreakDuringFrame(4);
  });
  EXPECT_EQ(out.exit_code, 255);
  EXPECT_EQ(out.frames_shown, 1 + kFadeRetraces);  // the typed key ended frame 1 already
  EXPECT_EQ(out.console, std::string(driver::kFarewellLine) + "\n^C\n");
  EXPECT_EQ(out.keys_left, 0);
  EXPECT_EQ(Row(out.text, 1), "^C");
}

TEST(Intro, BreakAloneEndsTheLoopInItsFrame) {
  const Outcome out = ShowRun{}.Go([](host::HeadlessSession& s) { s.BreakDuringFrame(7); });
  EXPECT_EQ(out.exit_code, 255);
  EXPECT_EQ(out.frames_shown, 7 + kFadeRetraces);
}

// For both older processor classes, the program prints its message and exits with 1 before any
// mode switch or keyboard read.
TEST(Intro, OlderProcessorsGetOnlyTheMessageAndExit1) {
  for (auto cpu : {pc::ProcessorClass::k8086, pc::ProcessorClass::k286}) {
    ShowRun run;
    run.config.processor = cpu;
    const Outcome out = run.Go([](host::HeadlessSession& s) { s.KeyDuringFrame(1); });
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.console, "NO WAY without 386 processor!\n");
    EXPECT_TRUE(out.modes.empty());  // no mode switch
    EXPECT_EQ(out.frames_shown, 0);
    EXPECT_EQ(out.keys_left, 1);  // nobody read the keyboard
  }
}

TEST(Intro, OutOfMemoryReportsRuntimeError203OnTheTextScreen) {
  struct Case {
    const char* what;
    uint32_t heap_bytes;
    bool mode_switched;
  };
  // 64000 bytes of heap do not hold the frame buffer, so the error comes before the mode switch.
  // The larger heap gets past the mode switch and fails later.
  const Case cases[] = {
      {"no room for the frame buffer", 64000, false},
      {"no room for the star field", 64008 + 9992, true},
  };
  for (const Case& c : cases) {
    ShowRun run;
    run.config.heap_bytes = c.heap_bytes;
    const Outcome out = run.Go([](host::HeadlessSession& s) { s.KeyDuringFrame(3); });
    EXPECT_EQ(out.exit_code, 203) << c.what;
    EXPECT_EQ(out.frames_shown, 0) << c.what;
    EXPECT_TRUE(out.console.starts_with("Runtime error 203 at ")) << out.console;
    EXPECT_TRUE(out.console.ends_with(".\n")) << out.console;
    // The location in the message can vary, so only the length is compared with a sample line; any
    // location text as wide as the sample's passes.
    ASSERT_EQ(out.console.size(), std::string("Runtime error 203 at 1000:0000.\n").size());
    // Whatever was set up, the display ends in text mode.
    if (c.mode_switched) {
      EXPECT_EQ(out.modes, (std::vector<uint8_t>{0x13, 0x03})) << c.what;
    } else {
      EXPECT_TRUE(out.modes.empty()) << c.what;
    }
  }
}

}  // namespace
