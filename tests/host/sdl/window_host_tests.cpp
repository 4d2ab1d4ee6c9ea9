// The window host with SDL's off-screen video driver and disk audio driver: keys, host keys,
// closing, breaks and signals, the window leaving before the console line, and the show itself
// with its sound pulled by the audio thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/common/keystrokes.h"
#include "host/common/png_writer.h"
#include "host/sdl/window_host.h"
#include "support/scoped_env.h"
#include "support/scoped_temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::ScopedEnv;

void PushKey(SDL_Scancode code, uint16_t mod = KMOD_NONE, const char* text = nullptr) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  if (text != nullptr) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, text, sizeof t.text.text);
    SDL_PushEvent(&t);
  }
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

class WindowHostTest : public ::testing::Test {
 protected:
  WindowHostTest()
      : video_("SDL_VIDEODRIVER", "offscreen"),
        audio_("SDL_AUDIODRIVER", "disk"),
        disk_file_("SDL_DISKAUDIOFILE", (folder_ / "sound.raw").string()),
        stats_("VELMORA_STATS", "0") {}

  struct Seen {
    std::vector<uint16_t> keys;
    std::string console;
    bool window_at_console = true;
    bool sound = false;
  };

  // Mode 13h, frames until a key, a few more (so keys sent together all arrive), every key
  // taken from the buffer, text mode, one console line. At most ten seconds.
  int RunKeyProgram(WindowHost& window, Seen& seen) {
    return window.Run([&](pc::Machine& m) {
      m.runtime().set_output([&](std::string_view text) {
        seen.console += text;
        seen.window_at_console = window.window_shown();
      });
      seen.sound = m.fm().present();
      m.BiosSetVideoMode(0x13);
      std::fill_n(m.VideoMemory(), 64000, uint8_t{40});  // a colour of the default palette
      int edges = 0;
      while (!m.BiosKeystrokeWaiting() && edges < 1400) {
        m.Idle();
        ++edges;
      }
      for (int i = 0; i < 10; ++i) m.Idle();
      while (auto k = m.keyboard().Take()) seen.keys.push_back(*k);
      m.BiosSetVideoMode(0x03);
      m.runtime().WriteLine("bye");
    });
  }

  // Runs `action` on the window thread when it has presented its n-th picture.
  static void AtPresent(WindowHost& window, int n, std::function<void()> action) {
    window.on_present = [n, action, count = 0](const Frame&) mutable {
      if (++count == n) action();
    };
  }

  testing_support::ScopedTempDir temp_{"velmora-window"};
  const fs::path folder_ = temp_.path();
  ScopedEnv video_;
  ScopedEnv audio_;
  ScopedEnv disk_file_;
  ScopedEnv stats_;
};

TEST_F(WindowHostTest, KeysReachTheBiosBufferAndHostKeysNever) {
  Options options;
  WindowHost window(options);
  window.set_screenshot_folder(folder_);
  AtPresent(window, 3, [] {
    PushKey(SDL_SCANCODE_F11);                // fullscreen on
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);  // and off
    PushKey(SDL_SCANCODE_F12);                // screenshot
    PushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    PushKey(SDL_SCANCODE_RETURN);
  });
  Seen seen;
  EXPECT_EQ(RunKeyProgram(window, seen), 0);
  EXPECT_EQ(seen.keys, (std::vector<uint16_t>{0x1E61, 0x1C0D}));
  EXPECT_EQ(seen.console, "bye\n");
  EXPECT_FALSE(seen.window_at_console) << "the window must be gone before the console line";
  EXPECT_TRUE(seen.sound);
  EXPECT_GE(window.stats().presented(), 3);

  // The screenshot is the picture on screen: colour 40 everywhere, with the DAC as palette.
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("velmora-") && name.ends_with("-001.png")) shots.push_back(entry.path());
  }
  ASSERT_EQ(shots.size(), 1u);
  const fs::path first = shots[0];
  std::vector<uint8_t> png, pixels;
  Palette8 palette;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadFile(first.string(), png)) << first;
  ASSERT_TRUE(DecodeIndexedPng(png, width, height, pixels, palette));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 40), 64000);
  EXPECT_EQ(palette[40].red, 255);  // default mode 13h colour 40: bright red (63, 0, 0)
  EXPECT_EQ(palette[40].green, 0);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheShowLikeAKey) {
  Options options;
  WindowHost window(options);
  AtPresent(window, 2, [] { PushQuit(); });
  Seen seen;
  EXPECT_EQ(RunKeyProgram(window, seen), 0);
  EXPECT_EQ(seen.keys, (std::vector<uint16_t>{kEscapeKeystroke}));
  EXPECT_EQ(seen.console, "bye\n");
}

TEST_F(WindowHostTest, BreaksAndSignals) {
  struct Case {
    const char* name;
    std::function<void()> send;
    int exit_code;
    std::vector<uint16_t> keys;
    std::string console;
  };
  const Case cases[] = {
      {"Ctrl+Pause", [] { PushKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL); }, 255, {0x0000}, "bye\n^C\n"},
      {"Ctrl+Scroll Lock",
       [] { PushKey(SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL); },
       255,
       {0x0000},
       "bye\n^C\n"},
      {"SIGINT", [] { std::raise(SIGINT); }, 255, {0x0000}, "bye\n^C\n"},
      {"SIGTERM", [] { std::raise(SIGTERM); }, 0, {kEscapeKeystroke}, "bye\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.sound = false;
    WindowHost window(options);
    AtPresent(window, 2, c.send);
    Seen seen;
    EXPECT_EQ(RunKeyProgram(window, seen), c.exit_code);
    // The break leaves its empty keystroke; the run-time empties the buffer after the echo.
    EXPECT_EQ(seen.keys, c.keys);
    EXPECT_EQ(seen.console, c.console);
    EXPECT_FALSE(seen.sound);
  }
}

TEST_F(WindowHostTest, TheShowRunsWithItsSoundAndEndsOnAKey) {
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "--no-sound");
    Options options;
    options.sound = sound;
    WindowHost window(options);
    AtPresent(window, 30, [] { PushKey(SDL_SCANCODE_SPACE, KMOD_NONE, " "); });
    std::string console;
    bool window_at_console = true;
    bool card = !sound;
    const int code = window.Run([&](pc::Machine& m) {
      m.runtime().set_output([&](std::string_view text) {
        console += text;
        window_at_console = window.window_shown();
      });
      card = m.fm().present();
      driver::Intro(m).Main();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(console, std::string(driver::kFarewellLine) + "\n");
    EXPECT_FALSE(window_at_console);
    EXPECT_EQ(card, sound);
    EXPECT_EQ(window.sound(), sound);
    // 30 presented frames, a frame or two until the key is seen, then the 64 of the fade.
    EXPECT_GE(window.stats().shown(), 30 + 64);
    EXPECT_GE(window.stats().presented(), 30);
  }
}

TEST_F(WindowHostTest, ASlowDisplayDropsPicturesNeverFramesOfTheShow) {
  Options options;
  options.sound = false;
  WindowHost window(options);
  // Each present takes 40 ms, as on a display far slower than the VGA's 70 Hz.
  window.on_present = [](const Frame&) { std::this_thread::sleep_for(40ms); };
  int64_t frames = 0;
  const int code = window.Run([&](pc::Machine& m) {
    m.BiosSetVideoMode(0x13);
    // One second of frames as the intro paces them: a retrace wait each.
    for (frames = 0; frames < 70; ++frames) {
      while (pc::Vga::InRetrace(m.clock().Now())) m.Idle();
      while (!pc::Vga::InRetrace(m.clock().Now())) m.Idle();
    }
    m.BiosSetVideoMode(0x03);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(frames, 70);
  EXPECT_EQ(window.stats().shown(), 70);
  EXPECT_EQ(window.stats().missed(), 0);
  EXPECT_LT(window.stats().presented(), 40);  // 25 a second at most
  EXPECT_GE(window.stats().presented(), 5);
}

TEST_F(WindowHostTest, ExitCodeOfAProgramThatNeverShowsAPicture) {
  Options options;
  options.cpu = pc::ProcessorClass::k286;
  WindowHost window(options);
  std::string console;
  const int code = window.Run([&](pc::Machine& m) {
    m.runtime().set_output([&](std::string_view text) { console += text; });
    driver::Intro(m).Main();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(console, std::string(driver::kProcessorMessage) + "\n");
  EXPECT_EQ(window.stats().shown(), 0);
}

// A fault in the program leaves the main line's thread as an exception the caller gets once the
// window is closed (the entry reports it and ends with its code), not as std::terminate.
TEST_F(WindowHostTest, WhatTheProgramThrowsReachesTheCallerAfterTheWindowCloses) {
  Options options;
  WindowHost window(options);
  EXPECT_THROW(window.Run([](pc::Machine&) { throw std::runtime_error("a fault"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace host
