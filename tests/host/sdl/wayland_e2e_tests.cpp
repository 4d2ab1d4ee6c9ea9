// `velmora` on a Wayland desktop: weston, on its X11 back end in an Xvfb of the test's own (which
// gives the compositor a keyboard and a pointer: SDL's Wayland code crashes without a seat), with
// the kiosk shell, so the window fills weston's 1024x768 output, itself 4:3. There OpenGL is
// Mesa's software rasteriser, so the window draws on the CPU into an image SDL keeps for it.
// weston judges: its own screenshot of the output is held against the native frames. Skipped
// where weston, Xvfb or ImageMagick is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/common/output_file.h"
#include "host/common/png_writer.h"
#include "support/child_process.h"
#include "support/desktop_entry.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing_support;

constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;

class Weston {
 public:
  explicit Weston(const std::string& x_display) {
    socket_ = "velmora-" + std::to_string(getpid());
    // --debug offers weston's screenshot protocol to its clients.
    pid_ = Spawn(
        {"weston", "--backend=x11-backend.so", "--socket=" + socket_,
         "--width=" + std::to_string(kOutputWidth), "--height=" + std::to_string(kOutputHeight),
         "--shell=kiosk-shell.so", "--idle-time=0", "--debug"},
        {"DISPLAY=" + x_display, "XDG_RUNTIME_DIR=" + runtime_.string()}, "/dev/null",
        runtime_ / "weston.log");
    // The compositor is ready once its socket exists.
    for (auto give_up = std::chrono::steady_clock::now() + 15s;
         pid_ > 0 && std::chrono::steady_clock::now() < give_up;
         std::this_thread::sleep_for(50ms)) {
      if (fs::exists(runtime_ / socket_)) {
        ready_ = true;
        break;
      }
    }
  }
  ~Weston() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitFor(pid_, 5000ms);
    }
  }
  bool ready() const { return ready_; }
  std::string log() const { return Slurp(runtime_ / "weston.log"); }
  // What a client of this compositor needs in its environment.
  std::vector<std::string> ClientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_.string()};
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  // Mode 700, as a runtime folder must be; removed after the compositor stopped.
  testing_support::ScopedTempDir runtime_dir_{"velmora-wayland"};
  const fs::path runtime_ = runtime_dir_.path();
  std::string socket_;
};

struct NativeFrame {
  std::vector<uint8_t> pixels;
  host::Palette8 palette{};
};

// How many of the picture's 64,000 pixels the screenshot shows in another colour, each read at
// its centre in the output (always inside one picture pixel at 3.2 x 3.84 output pixels each).
int Differences(const Image& shot, const NativeFrame& frame) {
  int differences = 0;
  for (int y = 0; y < 200; ++y) {
    const int row = (y * kOutputHeight + kOutputHeight / 2) / 200;
    for (int x = 0; x < 320; ++x) {
      const uint8_t* p = shot.At((x * kOutputWidth + kOutputWidth / 2) / 320, row);
      const host::Rgb8& want = frame.palette[frame.pixels[static_cast<size_t>(y * 320 + x)]];
      // The window widens the DAC's 6 bits in its own way: one step either way is the same colour.
      differences += std::abs(p[0] - want.red) > 2 || std::abs(p[1] - want.green) > 2 ||
                     std::abs(p[2] - want.blue) > 2;
    }
  }
  return differences;
}

class WaylandEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"Xvfb", "weston", "weston-screenshooter", "convert"}) {
      if (!OnPath(tool)) missing_ = tool;
    }
    if (!missing_.empty()) return;
    x_ = new Xvfb();
    if (!x_->display().empty()) weston_ = new Weston(x_->display());
  }
  static void TearDownTestSuite() {
    delete weston_;
    delete x_;
    weston_ = nullptr;
    x_ = nullptr;
  }

  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(weston_->ready()) << "weston did not start:\n" << weston_->log();
  }
  void TearDown() override {
    if (pid_ > 0) WaitFor(pid_, 100ms);
  }

  // The Wayland client's environment: no X display, so nothing can fall back to XWayland.
  std::vector<std::string> Environment(std::vector<std::string> more) const {
    std::vector<std::string> env = weston_->ClientEnvironment();
    env.push_back("SDL_VIDEODRIVER=wayland");
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  // weston's screenshot of its whole output, as a PPM.
  bool Screenshot(Image& image) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().starts_with("wayland-screenshot")) fs::remove(entry);
    }
    std::string env;
    for (const auto& e : weston_->ClientEnvironment()) env += e + " ";
    Shell("cd " + dir_.string() + " && env " + env + "weston-screenshooter 2>&1");
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (!entry.path().filename().string().starts_with("wayland-screenshot")) continue;
      const fs::path ppm = dir_ / "shot.ppm";
      Shell("convert " + entry.path().string() + " -depth 8 ppm:" + ppm.string());
      return ReadPpm(ppm, image);
    }
    return false;
  }

  static inline std::string missing_;
  static inline Xvfb* x_ = nullptr;
  static inline Weston* weston_ = nullptr;
  testing_support::ScopedTempDir temp_{"velmora-wayland-e2e"};
  const fs::path dir_ = temp_.path();
  pid_t pid_ = -1;
};

// The show in a Wayland window: frames presented, the picture on weston's output one of the
// native frames pixel for pixel, the application's id the desktop entry's name, and SIGTERM
// ending the show as a key does.
TEST_F(WaylandEndToEnd, ShowsTheNativeFramesAndEndsOnSigterm) {
  const fs::path frames = dir_ / "frames";
  fs::create_directories(frames);
  ASSERT_EQ(Shell(std::string(VELMORA_BINARY) + " --headless --frames 1400 --dump-frames " +
                  frames.string() + " >/dev/null 2>&1; echo $?"),
            "0\n");

  pid_ = Spawn({VELMORA_BINARY, "--no-sound"},
               Environment({"VELMORA_STATS=1", "WAYLAND_DEBUG=client"}), dir_ / "out.txt",
               dir_ / "err.txt");
  ASSERT_GT(pid_, 0);
  // Held still while weston takes its picture, so the picture is one whole frame.
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(kill(pid_, SIGSTOP), 0);
  std::this_thread::sleep_for(300ms);
  Image shot;
  const bool captured = Screenshot(shot);
  kill(pid_, SIGCONT);
  std::this_thread::sleep_for(500ms);
  kill(pid_, SIGTERM);
  const std::optional<int> code = WaitFor(pid_, 10000ms);
  pid_ = -1;
  const std::string err = Slurp(dir_ / "err.txt");
  EXPECT_EQ(code, 0) << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
  EXPECT_EQ(Slurp(dir_ / "out.txt"), std::string(driver::kFarewellLine) + "\n");
  EXPECT_NE(err.find("set_app_id(\"" + support::DesktopEntryId() + "\")"), std::string::npos)
      << "the window's application id names the desktop entry";
  EXPECT_NE(err.find("drawn with window surface"), std::string::npos)
      << "software OpenGL: the CPU draws";
  const size_t at = err.find(" presented ");
  ASSERT_NE(at, std::string::npos) << "the show's figures at the end";
  // About 60 a second on an idle machine (weston's output refreshes at 60 Hz), far fewer on a
  // loaded one: only a window that stopped presenting after its first pictures shows a handful.
  EXPECT_GT(std::atoi(err.c_str() + at + 11), 20) << "frames presented in about 3.8 s";

  ASSERT_TRUE(captured) << "weston-screenshooter gave no picture";
  ASSERT_EQ(shot.width, kOutputWidth);
  ASSERT_EQ(shot.height, kOutputHeight);
  int best = 64000;
  std::string best_name;
  for (const auto& entry : fs::directory_iterator(frames)) {
    if (!entry.path().filename().string().starts_with("frame-")) continue;
    std::vector<uint8_t> png;
    NativeFrame frame;
    int width = 0, height = 0;
    ASSERT_TRUE(host::ReadFile(entry.path().string(), png));
    ASSERT_TRUE(host::DecodeIndexedPng(png, width, height, frame.pixels, frame.palette));
    const int differences = Differences(shot, frame);
    if (differences < best) {
      best = differences;
      best_name = entry.path().filename().string();
    }
  }
  // weston draws its pointer into the screenshot: a few dozen pixels of the picture under it.
  EXPECT_LT(best, 100) << "nearest native frame " << best_name;
}

}  // namespace
