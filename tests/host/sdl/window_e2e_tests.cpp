// `velmora` as a user runs it: in a real X server (Xvfb), its window found and captured with
// the desktop's own tools, real key events sent with xdotool, closed as a window manager would
// close it, interrupted from the terminal. Skipped where Xvfb, xdotool or ImageMagick is missing.
// Sound goes to SDL's disk driver, so no sound card is needed.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/intro.h"
#include "support/child_process.h"
#include "support/desktop_entry.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing_support;

// Asks the window to close the way a window manager does for its close button: a
// WM_DELETE_WINDOW client message. libX11 is loaded at run time (the test does not link it);
// the event is laid out as Xlib's XClientMessageEvent inside its 24-long XEvent union.
bool SendDeleteWindow(const std::string& display, unsigned long window) {
  struct ClientMessageEvent {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long data[5];
  };
  union Event {
    ClientMessageEvent client;
    long pad[24];
  };
  constexpr int kClientMessage = 33;
  using OpenDisplay = void* (*)(const char*);
  using InternAtom = unsigned long (*)(void*, const char*, int);
  using SendEvent = int (*)(void*, unsigned long, int, long, Event*);
  using WithDisplay = int (*)(void*);

  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  auto open_display = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
  auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<SendEvent>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<WithDisplay>(dlsym(x11, "XFlush"));
  auto close_display = reinterpret_cast<WithDisplay>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open_display && intern && send && flush && close_display) {
    if (void* d = open_display(display.c_str())) {
      Event event{};
      event.client.type = kClientMessage;
      event.client.window = window;
      event.client.message_type = intern(d, "WM_PROTOCOLS", 0);
      event.client.format = 32;
      event.client.data[0] = static_cast<long>(intern(d, "WM_DELETE_WINDOW", 0));
      event.client.data[1] = 0;  // CurrentTime
      sent = send(d, window, 0, 0, &event) != 0;
      flush(d);
      close_display(d);
    }
  }
  dlclose(x11);
  return sent;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!OnPath(tool)) missing_ = tool;
    }
    if (missing_.empty()) server_ = new Xvfb();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (pid_ > 0) WaitFor(pid_, 100ms);
  }

  std::string X(const std::string& command) {
    return Shell("DISPLAY=" + server_->display() + " " + command + " 2>/dev/null");
  }

  // Starts velmora with its sound on the disk driver; returns its window.
  std::string Start(const std::vector<std::string>& args = {}, std::vector<std::string> env = {}) {
    std::vector<std::string> command = wrapper_;
    command.push_back(VELMORA_BINARY);
    command.insert(command.end(), args.begin(), args.end());
    env.push_back("DISPLAY=" + server_->display());
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + (dir_ / "sound.raw").string());
    // In a sanitizer build of the program: D-Bus, which SDL opens, keeps a buffer to the end.
    const fs::path suppressions = dir_ / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    env.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string() + ":print_suppressions=0");
    pid_ = Spawn(command, env, dir_ / "out.txt", dir_ / "err.txt");
    EXPECT_GT(pid_, 0);
    // xdotool gives up when a window it looks at vanishes meanwhile (SDL makes and destroys
    // windows of its own while it starts): it is asked again until the window shows.
    std::string id;
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    while (id.empty() && std::chrono::steady_clock::now() < give_up) {
      id = X("xdotool search --onlyvisible --name '^Velmora$'");
      id = id.substr(0, id.find('\n'));
      if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(id.empty()) << "no window; stderr: " << Slurp(dir_ / "err.txt");
    return id;
  }

  // The exit code once it ended (within ten seconds).
  std::optional<int> Finish() {
    const auto code = WaitFor(pid_, 10000ms);
    pid_ = -1;
    return code;
  }

  void Key(const std::string& window, const std::string& key) {
    X("xdotool windowfocus --sync " + window + " key " + key);
  }

  bool Capture(const std::string& window, Image& image) {
    const fs::path ppm = dir_ / "capture.ppm";
    X("import -window " + window + " -depth 8 ppm:" + ppm.string());
    return ReadPpm(ppm, image);
  }

  void ShowsTheIntro(const std::vector<std::string>& env);

  std::string Out() { return Slurp(dir_ / "out.txt"); }
  std::string Err() { return Slurp(dir_ / "err.txt"); }
  static std::string Farewell() { return std::string(driver::kFarewellLine) + "\n"; }

  static inline std::string missing_;
  static inline Xvfb* server_ = nullptr;
  std::vector<std::string> wrapper_;  // runs the program, e.g. a protocol tracer
  testing_support::ScopedTempDir temp_{"velmora-e2e"};
  const fs::path dir_ = temp_.path();
  pid_t pid_ = -1;
};

bool Grey(const uint8_t* p) {
  return p[0] >= 60 && std::abs(p[0] - p[1]) <= 6 && std::abs(p[1] - p[2]) <= 6;
}
bool Blue(const uint8_t* p) { return p[2] >= 60 && p[2] > p[0] + 30 && p[2] > p[1] + 10; }
// The newest pose of the logo trail: (19, 30, 63) widened to 8 bits is (77, 121, 255).
bool TrailBlue(const uint8_t* p) {
  return std::abs(p[0] - 77) <= 10 && std::abs(p[1] - 121) <= 10 && p[2] >= 245;
}
bool Black(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// Picture row y of 200 in a view `height` pixels tall starting at `top`.
int Row(int y, int top, int height) { return top + y * height / 200; }

// Both ways of drawing: the CPU scaler into the window's image (chosen here, where OpenGL is
// Mesa's software llvmpipe) and OpenGL's textures (asked for by name).
TEST_F(WindowEndToEnd, ShowsTheIntroAt4By3WithItsSongAndEndsOnAKey) {
  for (const std::string drawing : {"", "opengl"}) {
    SCOPED_TRACE(drawing.empty() ? "the window's own image" : drawing);
    // In a sanitizer build of the program: Mesa's software OpenGL keeps two small blocks to the
    // end, where the leak checker cannot even trace them.
    ShowsTheIntro(drawing.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{"SDL_RENDER_DRIVER=" + drawing,
                                                             "ASAN_OPTIONS=detect_leaks=0"});
    if (HasFatalFailure()) return;
  }
}

void WindowEndToEnd::ShowsTheIntro(const std::vector<std::string>& env) {
  const std::string window = Start({}, env);
  ASSERT_FALSE(window.empty());
  X("xdotool windowmove --sync " + window + " 0 0");

  // The logo comes down from above the screen over its first 300 frames (4.3 s) and is fully in
  // view only after that; a loaded machine may show fewer frames in that time. So the window is
  // captured again until the logo's newest pose is in the picture, fifteen seconds at most.
  Image image;
  int text = 0, blue = 0, trail = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 15s;;) {
    ASSERT_TRUE(Capture(window, image));
    text = blue = trail = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        const bool scroller = y >= Row(172, 0, 720) && y < Row(189, 0, 720);
        if (scroller && Grey(p)) ++text;
        if (!scroller && Blue(p)) ++blue;
        if (!scroller && TrailBlue(p)) ++trail;
      }
    }
    if (trail > 3000 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(250ms);
  }
  // The default window: the largest multiple of 320x240 in nine tenths of 1280x1024.
  EXPECT_EQ(image.width, 960);
  EXPECT_EQ(image.height, 720);
  EXPECT_GT(text, 5000) << "the scroller's grey letters in rows 172 to 188";
  EXPECT_GT(blue, 1000) << "stars and the logo";
  EXPECT_GT(trail, 3000) << "the logo's newest pose in its light blue";

  // Wider than 4:3: the picture keeps its shape, centred between black bars.
  X("xdotool windowsize --sync " + window + " 1280 720");
  // The window draws its next picture for the new size; on a loaded machine that may take more
  // than a frame, so the capture is repeated (two seconds at most) until it shows that picture.
  int outside = 0, left = 0, right = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(Capture(window, image));
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    outside = left = right = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        if (x < 160 || x >= 1120) {
          outside += !Black(p);
        } else if (!Black(p)) {
          left += x < 400;
          right += x >= 880;
        }
      }
    }
    if (outside == 0 && left > 500 && right > 500) break;
  }
  EXPECT_EQ(outside, 0) << "the bars are black";
  EXPECT_GT(left, 500) << "the picture reaches its left edge at x = 160";
  EXPECT_GT(right, 500) << "the picture reaches its right edge at x = 1120";

  Key(window, "space");
  EXPECT_EQ(Finish(), 0) << Err();
  EXPECT_EQ(Out(), Farewell());
  EXPECT_EQ(X("xdotool search --name '^Velmora$'"), "") << "the window is gone";

  // What the sound device played: the song from the start of the show, not silence.
  std::ifstream raw(dir_ / "sound.raw", std::ios::binary);
  std::vector<int16_t> samples;
  for (int16_t s; raw.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
  ASSERT_GT(samples.size(), 48000u * 3) << "about four seconds were played";
  size_t first_loud = 0;
  while (first_loud < samples.size() && std::abs(samples[first_loud]) < 500) ++first_loud;
  EXPECT_LT(first_loud, 24000u) << "the music starts with the show";
  double energy = 0;
  for (size_t i = 48000; i < 48000 * 3; ++i) energy += static_cast<double>(samples[i]) * samples[i];
  EXPECT_GT(std::sqrt(energy / (48000 * 2)), 500.0) << "the song plays on";
}

TEST_F(WindowEndToEnd, RunsSilentWithNoSoundAtTheScaleAskedFor) {
  const std::string window = Start({"--no-sound", "--scale", "2"});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(2s);
  Image image;
  ASSERT_TRUE(Capture(window, image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  // The window carries the logo icon that the program installs, drawn at build time.
  if (OnPath("xprop")) {
    EXPECT_NE(X("xprop -id " + window + " _NET_WM_ICON").find("Icon (64 x 64)"), std::string::npos);
  }
  // Xvfb has no GPU: the window's own image was chosen without loading any OpenGL library.
  std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
  std::string mapping;
  while (std::getline(maps, mapping)) {
    EXPECT_EQ(mapping.find("libGL"), std::string::npos) << mapping;
    EXPECT_EQ(mapping.find("_dri.so"), std::string::npos) << mapping;
  }
  Key(window, "Return");
  EXPECT_EQ(Finish(), 0) << Err();
  EXPECT_EQ(Out(), Farewell());
  EXPECT_FALSE(fs::exists(dir_ / "sound.raw")) << "no sound device was opened";
}

// Docks pair a window with its desktop entry by WM_CLASS: it is the entry's id. F12 saves the
// picture in the folder asked for, twice (the exact 320x200 and the 4:3 copy in whole blocks),
// and the title and the console name the full path.
TEST_F(WindowEndToEnd, NamedAfterItsDesktopEntryAndSavesScreenshotsWhereAsked) {
  const std::string id = support::DesktopEntryId();
  ASSERT_FALSE(id.empty()) << "no desktop entry in data/";
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const std::string window =
      Start({"--no-sound", "--scale", "1", "--screenshot-dir", shots.string()});
  ASSERT_FALSE(window.empty());
  if (OnPath("xprop")) {
    EXPECT_EQ(X("xprop -id " + window + " WM_CLASS"),
              "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n");
  }
  std::this_thread::sleep_for(1s);
  Key(window, "F12");
  std::string title;
  for (int attempt = 0; attempt < 50 && title.find("saved") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(100ms);
    title = X("xdotool getwindowname " + window);
  }
  Key(window, "Return");
  EXPECT_EQ(Finish(), 0) << Err();

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(shots)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 2u);
  if (files[0].string().size() > files[1].string().size()) std::swap(files[0], files[1]);
  const fs::path exact = files[0], copy = files[1];
  EXPECT_TRUE(copy.filename().string().ends_with("-4x3.png")) << copy;
  EXPECT_EQ(title, "Velmora - saved " + exact.string() + " and " + copy.filename().string() + "\n");
  EXPECT_NE(Err().find("velmora: screenshot saved: " + exact.string() + " and " + copy.string()),
            std::string::npos)
      << Err();
  if (OnPath("identify")) {
    EXPECT_EQ(Shell("identify -format '%w %h %[type]\n' '" + exact.string() + "' '" +
                    copy.string() + "'"),
              "320 200 Palette\n1600 1200 Palette\n");
  }
}

// SDL wakes its waiting event loop with an X event sent to the window over a second connection
// to the server; one still in flight when the window is destroyed fails, and Xlib ends the
// program with exit code 1. The window must never be woken that way: the trace of everything
// the program says to the X server holds no such event.
TEST_F(WindowEndToEnd, SendsNoWakeUpEventsThatCouldOutliveTheWindow) {
  if (!OnPath("xtrace")) GTEST_SKIP() << "xtrace is not installed";
  const fs::path trace = dir_ / "trace.txt";
  const std::string fake = ":" + std::to_string(1000 + getpid() % 1000);
  wrapper_ = {"xtrace", "-n", "-d", server_->display(), "-D", fake, "-o", trace.string(), "--"};
  const std::string window = Start({"--no-sound"});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(2s);
  Key(window, "space");
  EXPECT_EQ(Finish(), 0) << Err();
  const std::string log = Slurp(trace);
  ASSERT_NE(log.find("CreateWindow"), std::string::npos) << "the program's requests were traced";
  int wake_ups = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    wake_ups += line.find("SendEvent") != std::string::npos &&
                line.find("_SDL_WAKEUP") != std::string::npos;
  }
  EXPECT_EQ(wake_ups, 0);
}

TEST_F(WindowEndToEnd, ClosingTheWindowEndsTheShowNormally) {
  const std::string window = Start();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(SendDeleteWindow(server_->display(), std::stoul(window)));
  EXPECT_EQ(Finish(), 0) << Err();
  EXPECT_EQ(Out(), Farewell());
}

TEST_F(WindowEndToEnd, CtrlBreakAndSignals) {
  struct Case {
    const char* name;
    int signal;  // 0: Ctrl+Pause in the window
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"Ctrl+Break", 0, 255, Farewell() + "^C\n"},
      {"SIGINT", SIGINT, 255, Farewell() + "^C\n"},
      {"SIGTERM", SIGTERM, 0, Farewell()},
      {"SIGHUP", SIGHUP, 0, Farewell()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string window = Start();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    if (c.signal == 0) {
      Key(window, "ctrl+Pause");
    } else {
      kill(pid_, c.signal);
    }
    EXPECT_EQ(Finish(), c.exit_code) << Err();
    EXPECT_EQ(Out(), c.out);
  }
}

// Without a window manager nothing can make a window fullscreen: the show stays in its window,
// laid out for the window's own size, and says so once.
TEST_F(WindowEndToEnd, FullscreenWithoutAWindowManagerStaysWindowedAndSaysSoOnce) {
  const std::string window = Start({"--no-sound", "--fullscreen", "--scale", "2"});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(2s);
  Key(window, "F11");
  std::this_thread::sleep_for(500ms);
  Image image;
  ASSERT_TRUE(Capture(window, image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  int text = 0;
  for (int y = Row(172, 0, 480); y < Row(189, 0, 480); ++y) {
    for (int x = 0; x < image.width; ++x) text += Grey(image.At(x, y));
  }
  EXPECT_GT(text, 1000) << "the scroller in rows 172 to 188 of the window";
  Key(window, "Return");
  EXPECT_EQ(Finish(), 0) << Err();
  const std::string err = Err();
  const std::string line = "fullscreen needs a window manager";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << "said more than once";
}

// --frames and --break-at end a window show by themselves, as a key or Ctrl-Break at that frame.
TEST_F(WindowEndToEnd, EndsItselfAtTheFrameAskedFor) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {{"--no-sound", "--frames", "210"}, 0, Farewell()},
      {{"--no-sound", "--frames=400", "--break-at=210"}, 255, Farewell() + "^C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    ASSERT_FALSE(Start(c.args).empty());
    EXPECT_EQ(Finish(), c.exit_code) << Err();
    EXPECT_EQ(Out(), c.out);
  }
}

// The figures of ten seconds of the show: frames shown (70.086 a second), the spread of the
// intervals between them, the CPU time used. The machine is shared, so only a show locked to a
// slower clock (a 60 Hz monitor's, say) fails here.
TEST_F(WindowEndToEnd, TenSecondsOfTheShow) {
  const std::string window = Start({}, {"VELMORA_STATS=1"});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(11s);
  Key(window, "space");
  EXPECT_EQ(Finish(), 0) << Err();
  const std::string stats = Err();
  std::cout << stats;
  const size_t at = stats.find("frames shown in the first 10 s: ");
  ASSERT_NE(at, std::string::npos) << stats;
  const int frames = std::atoi(stats.c_str() + at + 32);
  EXPECT_GE(frames, 680);
  EXPECT_LE(frames, 702);
}

// The X server goes away during the show: the host's own exit code and a line naming the display,
// not the 1 that Xlib would give (the intro's code for a processor older than a 386).
TEST(WindowDisplayLost, EndsWithTheHostsCodeAndSaysWhy) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const testing_support::ScopedTempDir temp("velmora-lost");
  const fs::path& dir = temp.path();
  auto server = std::make_unique<Xvfb>();
  ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
  const pid_t pid = Spawn({VELMORA_BINARY, "--no-sound"}, {"DISPLAY=" + server->display()},
                          dir / "out.txt", dir / "err.txt");
  ASSERT_GT(pid, 0);
  const std::string id =
      Shell("DISPLAY=" + server->display() +
            " timeout 15 xdotool search --sync --onlyvisible --name '^Velmora$'");
  EXPECT_FALSE(id.empty()) << Slurp(dir / "err.txt");
  server.reset();  // the server ends
  EXPECT_EQ(WaitFor(pid, 10000ms), 2);
  const std::string err = Slurp(dir / "err.txt");
  EXPECT_NE(err.find("lost the display " + std::string(":")), std::string::npos) << err;
  fs::remove_all(dir);
}

// Stands between the program and an X server on a display number of its own, and cuts the
// first connection once the server has sent `replies` pieces: the server going away at that
// moment. (The program built before this test said nothing for cuts 2 to 5.)
class CuttingProxy {
 public:
  CuttingProxy(const std::string& server_display, int replies) {
    const std::string server = "/tmp/.X11-unix/X" + server_display.substr(1);
    for (int number = 400; number < 500 && listener_ < 0; ++number) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      if (fs::exists(path) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd, 1) == 0) {
        listener_ = fd;
        path_ = path;
        display_ = ":" + std::to_string(number);
      } else {
        close(fd);
      }
    }
    if (listener_ < 0) return;
    thread_ = std::thread([this, server, replies] { Forward(server, replies); });
  }
  ~CuttingProxy() {
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    if (!path_.empty()) fs::remove(path_);
  }
  const std::string& display() const { return display_; }

 private:
  void Forward(const std::string& server_path, int replies) {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, 20'000) <= 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", server_path.c_str());
    if (client >= 0 &&
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      char buffer[65536];
      for (int sent = 0; sent < replies;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(fds, 2, 20'000) <= 0) break;
        if (fds[0].revents != 0) {
          const ssize_t n = read(client, buffer, sizeof buffer);
          if (n <= 0 || write(server, buffer, static_cast<size_t>(n)) != n) break;
        }
        if (fds[1].revents != 0) {
          const ssize_t n = read(server, buffer, sizeof buffer);
          if (n <= 0 || write(client, buffer, static_cast<size_t>(n)) != n) break;
          ++sent;
        }
      }
    }
    if (client >= 0) close(client);
    close(server);
  }

  int listener_ = -1;
  std::string path_;
  std::string display_;
  std::thread thread_;
};

// The X server goes away while SDL sets up (the standard error muted then, against the
// libraries' own lines): still the host's exit code, and a line that says so.
TEST(WindowDisplayLost, DuringTheSetUpEndsWithTheHostsCodeAndSaysWhy) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const testing_support::ScopedTempDir temp("velmora-cut");
  const fs::path& dir = temp.path();
  const Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  // SDL's set-up takes the server's greeting and a few replies on its first connection; past
  // those it opens another, which this proxy does not serve.
  for (const int replies : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(replies);
    const CuttingProxy proxy(server.display(), replies);
    ASSERT_FALSE(proxy.display().empty()) << "no free display number for the proxy";
    // A cut inside the server's greeting leaves SDL without a display, and the system's D-Bus
    // library it loaded then keeps an allocation to the end, which the leak checker of a
    // sanitizer build would report (with exit code 1).
    const pid_t pid = Spawn({VELMORA_BINARY, "--no-sound", "--frames", "70"},
                            {"DISPLAY=" + proxy.display(), "ASAN_OPTIONS=detect_leaks=0"},
                            dir / "out.txt", dir / "err.txt");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, 20000ms), 2);
    const std::string err = Slurp(dir / "err.txt");
    EXPECT_TRUE(err.starts_with("velmora: ")) << "[" << err << "]";
    EXPECT_NE(err.find("display " + proxy.display()), std::string::npos) << err;
  }
  fs::remove_all(dir);
}

TEST(WindowWithoutDisplay, SaysSoAndSuggestsHeadless) {
  const testing_support::ScopedTempDir temp("velmora-nodisplay");
  const fs::path& dir = temp.path();
  const pid_t pid = Spawn({VELMORA_BINARY}, {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                          dir / "out.txt", dir / "err.txt");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, 10000ms), 2);
  const std::string err = Slurp(dir / "err.txt");
  EXPECT_EQ(Slurp(dir / "out.txt"), "");
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_NE(err.find("DISPLAY is not set"), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  fs::remove_all(dir);
}

}  // namespace
