#include "host/sdl/window_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "host/common/exit_codes.h"
#include "host/common/keystrokes.h"
#include "host/common/machine_config.h"
#include "host/common/stop_signals.h"
#include "host/sdl/fullscreen_support.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/view_geometry.h"
#include "host/sdl/x11.h"

namespace host {

namespace {

// How long the main line waits for the window to close before it writes to the console.
constexpr auto kHideTimeout = std::chrono::seconds(1);
constexpr uint32_t kTitleNoteMs = 3000;
// The window thread sleeps in SDL until an event; this only bounds a sleep should a wake-up
// event ever be lost.
constexpr int kLongestWaitMs = 500;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL falls back to its off-screen driver when no display answers; only a user who asks for a
// driver by name gets one that shows nothing.
bool RealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (Set("SDL_VIDEODRIVER")) return true;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "evdev") != 0;
}

// Where the host's own messages go: the standard error, or its saved copy while that is muted.
std::atomic<int> g_console_fd{STDERR_FILENO};

// Runs `open` with the standard error stream muted: the libraries behind SDL write lines of
// their own there when they find no display server or no sound card, and the one line the host
// writes says it all.
template <typename F>
auto Quietly(F open) {
  std::fflush(stderr);
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) {
    g_console_fd.store(saved);
    dup2(null, STDERR_FILENO);
  }
  if (null >= 0) close(null);
  auto result = open();
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    g_console_fd.store(STDERR_FILENO);
    close(saved);
  }
  return result;
}

void ReportNoDisplay(const char* why) {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "velmora: no display found (DISPLAY is not set); run with --record FILE.mp4 "
                 "to make a video, or --headless --frames N to render without a window\n");
  } else {
    std::fprintf(stderr,
                 "velmora: cannot open the display %s (%s); run with --record FILE.mp4 to "
                 "make a video, or --headless --frames N to render without a window\n",
                 Set("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY"), why);
  }
}

// The display server went away (during the show, or while SDL sets up with the standard error
// muted: the message then goes to the saved one). Xlib ends the process once this returns, with
// a code of the program's own; the host's is the honest one. Only async-signal-safe calls: other
// threads are still running.
char g_display_name[256];
[[noreturn]] void OnDisplayLost() {
  const char* parts[] = {"velmora: lost the display ", g_display_name,
                         " (the X server closed the connection)\n"};
  for (const char* part : parts) {
    size_t length = 0;
    while (part[length] != '\0') ++length;
    [[maybe_unused]] const ssize_t n = write(g_console_fd.load(), part, length);
  }
  _exit(kExitHostFailure);
}

}  // namespace

WindowHost::WindowHost(const Options& options)
    : options_(options), key_frame_(options.frames), break_frame_(options.break_at) {
  const char* stats = std::getenv("VELMORA_STATS");
  print_stats_ = stats != nullptr && std::strcmp(stats, "1") == 0;
}

WindowHost::~WindowHost() {
  view_.Destroy();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

int WindowHost::Run(const Program& program) {
  // Signals are the host's to handle (SIGINT is Ctrl-Break here, not a quit request).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A windowed show should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
    ReportNoDisplay("");
    return kExitHostFailure;
  }
  // SDL names the window after the executable unless told otherwise, when it opens the display.
  if (!app_id_.empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", app_id_.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id_.c_str(), 0);
  }
  if (const char* name = std::getenv("DISPLAY")) {
    std::snprintf(g_display_name, sizeof g_display_name, "%s", name);
  }
  const x11::LostDisplayHandler lost_display(OnDisplayLost);
  if (Quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0) {
    ReportNoDisplay(SDL_GetError());
    return kExitHostFailure;
  }
  if (!RealDisplay()) {
    SDL_Quit();
    ReportNoDisplay("no window system answered");
    return kExitHostFailure;
  }
  event_type_ = SDL_RegisterEvents(1);
  if (event_type_ == static_cast<Uint32>(-1) || !OpenWindow()) {
    view_.Destroy();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    return kExitHostFailure;
  }

  pc::MachineConfig config = MachineConfigOf(options_);
  sound_ = false;
  if (config.sound) {
    sound_ = Quietly([&] { return audio_.Open(config.sample_rate); });
    if (!sound_) {
      std::fprintf(stderr, "velmora: no sound device (%s); the show runs silent\n",
                   audio_.error().c_str());
    }
  }
  config.sound = sound_;  // a sound card only with an output for it
  machine_ = std::make_unique<pc::Machine>(config);
  machine_->set_clock(&clock_);
  machine_->set_monitor(this);
  if (!sound_) clock_.DriveInterrupts(machine_.get());

  {
    StopSignals signals;
    clock_.Restart();
    audio_.Start(*machine_);
    std::thread main_line([this, &program] {
      // The main line keeps the show's time: ahead of the window's drawing when the CPU is
      // short (SDL asks the system, and quietly stays at normal priority when refused).
      SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
      int code = 0;
      try {
        code = machine_->Run([&] { program(*machine_); });
      } catch (...) {
        // Thrown again on the caller's thread once the window is closed, for the entry to
        // report as it reports every host's.
        failure_ = std::current_exception();
      }
      // The program has ended and the chip is silent: the sound fades out rather than click.
      audio_.EndSound();
      exit_code_ = code;
      stats_.MainLineDone();
      main_line_done_.store(true);
      Notify(kMainLineDone);
    });
    EventLoop();
    main_line.join();
    audio_.Close();
  }
  stats_.WindowDone();
  view_.Destroy();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  if (print_stats_) {
    std::string drawing = renderer_name_ + (vsync_ ? ", in step with the monitor" : "");
    if (cadence_) {
      const bool smooth = options_.present == Options::Present::kSmooth;
      drawing += std::string(smooth ? ", frames mixed" : ", frames picked") +
                 " for each refresh of " +
                 (refresh_hz_ > 0 ? std::to_string(refresh_hz_) + " Hz" : "the display");
    }
    std::fputs(stats_.Report(sound_ ? &audio_ : nullptr, drawing).c_str(), stderr);
  }
  if (failure_) std::rethrow_exception(failure_);
  return exit_code_;
}

bool WindowHost::OpenWindow() {
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect usable{};
    scale =
        SDL_GetDisplayUsableBounds(0, &usable) == 0 ? DefaultWindowScale(usable.w, usable.h) : 2;
  }
  const int width = kPictureWidth * scale;
  const int height = kAspectPictureHeight * scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  fullscreen_ = options_.fullscreen && CanFullscreen();
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Hidden until the program switches to the graphics mode: the window is the VGA's screen.
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             flags);
  if (window_ == nullptr) {
    ReportNoDisplay(SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kPictureWidth, kAspectPictureHeight);
  if (icon_rgba_ != nullptr) {
    // SDL copies the pixels into the window's property: the surface only lends them.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon_rgba_), icon_size_, icon_size_,
                                           32, icon_size_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  std::string error;
  if (!view_.Create(window_, options_.look, error)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::fprintf(stderr,
                 "velmora: cannot draw in the window on SDL's %s video driver (%s); run with "
                 "--record FILE.mp4 or --headless\n",
                 driver != nullptr ? driver : "unknown",
                 error.empty() ? "SDL gave no reason" : error.c_str());
    return false;
  }
  wait_.Attach(window_);
  renderer_name_ = view_.renderer_name();
  vsync_ = view_.vsync();
  SDL_DisplayMode mode{};
  refresh_hz_ = SDL_GetWindowDisplayMode(window_, &mode) == 0 ? mode.refresh_rate : 0;
  // A display that follows the show (70 Hz, or a variable rate that SDL reports as its top)
  // shows each frame as it comes; so does one that does not wait for its refresh, whose moment
  // the window cannot know (unless the frames are to be mixed).
  const bool fixed_other_rate = refresh_hz_ > 0 && (refresh_hz_ < 69 || refresh_hz_ > 71);
  const bool smooth = options_.present == Options::Present::kSmooth;
  const bool exact = options_.present == Options::Present::kExact;
  if (smooth || (exact && vsync_ && fixed_other_rate)) {
    cadence_.emplace(refresh_hz_,
                     smooth ? RefreshCadence::Mode::kSmooth : RefreshCadence::Mode::kExact);
  }
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void WindowHost::Notify(UserCode code) {
  SDL_Event event{};
  event.type = event_type_;
  event.user.code = code;
  SDL_PushEvent(&event);
  wait_.Wake();
}

// --- the machine's main line -------------------------------------------------------------

void WindowHost::Retrace(int64_t number, const pc::Vga& vga) {
  if (vga.mode() != kGraphicsMode) return;
  stats_.Retrace(number, pc::Vga::RetraceStart(number - 1), clock_.WallNow());
  // By the retrace's index from 0 (`number` counts the retraces started), as the cadence
  // names frames.
  if (cadence_) history_.Write(number - 1, vga.video_memory(), vga.dac());
  Frame& frame = mailbox_.back();
  frame.retrace = number;
  // Video memory as it is and the DAC: the window thread does the rest.
  frame.Capture(vga);
  if (mailbox_.Post()) Notify(kFramePosted);
}

void WindowHost::ModeSet(uint8_t mode) {
  if (mode == kGraphicsMode) {
    Notify(kShow);
    return;
  }
  // Text mode: the console output that follows belongs to the terminal, after the window.
  std::unique_lock lock(hide_mutex_);
  const int64_t request = ++hide_requests_;
  Notify(kHide);
  hide_done_.wait_for(lock, kHideTimeout, [&] { return hides_handled_ >= request; });
}

void WindowHost::Woke(pc::Nanoseconds now) {
  // --frames and --break-at: as in a headless run, the first wake after frame n - 1 was shown
  // belongs to frame n.
  const auto due = [now](std::optional<int64_t>& frame) {
    if (!frame || (*frame > 1 && now <= pc::Vga::RetraceStart(*frame - 2))) return false;
    frame.reset();
    return true;
  };
  if (due(key_frame_)) machine_->keyboard().Press(kEnterKeystroke);
  if (due(break_frame_)) machine_->keyboard().CtrlBreak();
  StopSignals::DeliverTo(machine_->keyboard());
}

// --- the window thread -------------------------------------------------------------------

void WindowHost::ExpireTitleNote(int* wait_ms) {
  if (title_note_until_ == 0) return;
  const uint64_t now = SDL_GetTicks64();
  if (now >= title_note_until_) {
    SDL_SetWindowTitle(window_, kTitle);
    title_note_until_ = 0;
  } else if (wait_ms != nullptr) {
    *wait_ms = static_cast<int>(std::min<uint64_t>(title_note_until_ - now, kLongestWaitMs));
  }
}

void WindowHost::EventLoop() {
  if (cadence_) {
    RefreshLoop();
    return;
  }
  while (!main_line_done_.load()) {
    int wait_ms = kLongestWaitMs;
    ExpireTitleNote(&wait_ms);
    SDL_Event event;
    if (!wait_.Next(&event, wait_ms)) continue;
    Handle(event);
    while (SDL_PollEvent(&event) != 0) Handle(event);
    keys_.Flush([this](const HostAction& a) { Act(a); });
    if (frame_waiting_) {
      frame_waiting_ = false;
      if (const Frame* frame = mailbox_.Take()) {
        view_.Show(*frame);
        stats_.Presented();
        if (on_present) on_present(*frame);
      }
    }
  }
}

void WindowHost::RefreshLoop() {
  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::nanoseconds(1'000'000'000 / (refresh_hz_ > 0 ? refresh_hz_ : 60));
  auto next = Clock::now();
  int64_t shown_frame = -1;
  uint32_t shown_weight = 0;
  while (!main_line_done_.load()) {
    ExpireTitleNote(nullptr);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
    keys_.Flush([this](const HostAction& a) { Act(a); });
    if (frame_waiting_) {
      frame_waiting_ = false;
      mailbox_.Take();  // the newest, for screenshots
    }
    if (shown_.load()) {
      // The picture drawn now is shown at the next refresh; the cadence's lag covers that.
      const RefreshCadence::Choice choice = cadence_->At(clock_.WallNow());
      const bool same = choice.frame == shown_frame && choice.weight == shown_weight;
      if (!same && history_.Read(choice.frame, first_)) {
        if (choice.weight != 0 && history_.Read(choice.frame + 1, second_) &&
            second_.retrace == choice.frame + 1) {
          view_.ShowMix(first_, second_, choice.weight);
        } else {
          view_.Show(first_);
        }
        shown_frame = choice.frame;
        shown_weight = choice.weight;
        stats_.Presented();
        if (on_present) on_present(first_);
      }
    }
    // A present in step with the monitor has waited for the refresh; otherwise (the CPU's
    // image, an unchanged picture, a driver that does not wait) the thread sleeps until it.
    next += period;
    const auto now = Clock::now();
    if (next > now + period / 2 || (!vsync_ && next > now)) {
      std::this_thread::sleep_until(next);
    } else if (now - next > 4 * period) {
      next = now;  // the thread was held up: count from here
    }
  }
}

void WindowHost::Handle(const SDL_Event& event) {
  const auto act = [this](const HostAction& a) { Act(a); };
  if (event.type != SDL_KEYDOWN && event.type != SDL_TEXTINPUT) keys_.Flush(act);
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window is a key: the show ends in its own order, with exit code 0.
      machine_->keyboard().Press(kEscapeKeystroke);
      return;
    case SDL_KEYDOWN:
      keys_.OnKeyDown(event.key.keysym, event.key.repeat != 0, act);
      return;
    case SDL_TEXTINPUT:
      keys_.OnText(event.text.text, act);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        view_.Redraw();
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      view_.Reset();
      return;
    default:
      break;
  }
  if (event.type != event_type_) return;
  switch (event.user.code) {
    case kFramePosted:
      frame_waiting_ = true;
      break;
    case kShow:
      view_.Blank();
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      view_.Redraw();
      shown_.store(true);
      break;
    case kHide: {
      SDL_HideWindow(window_);
      shown_.store(false);
      frame_waiting_ = false;  // a picture of the graphics mode has no place on the desktop now
      std::lock_guard lock(hide_mutex_);
      hides_handled_ = hide_requests_;
      hide_done_.notify_all();
      break;
    }
    default:
      break;
  }
}

void WindowHost::Act(const HostAction& action) {
  switch (action.kind) {
    case HostAction::Kind::kKeystroke:
      machine_->keyboard().Press(action.keystroke);
      break;
    case HostAction::Kind::kBreak:
      machine_->keyboard().CtrlBreak();
      break;
    case HostAction::Kind::kToggleFullscreen:
      ToggleFullscreen();
      break;
    case HostAction::Kind::kScreenshot:
      TakeScreenshot();
      break;
  }
}

bool WindowHost::CanFullscreen() {
  if (FullscreenAvailable()) return true;
  if (!said_no_fullscreen_) {
    said_no_fullscreen_ = true;
    std::fputs(
        "velmora: fullscreen needs a window manager, and none runs on this display; the "
        "show stays in its window\n",
        stderr);
  }
  if (window_ != nullptr) SetTitleNote("no fullscreen without a window manager");
  return false;
}

void WindowHost::ToggleFullscreen() {
  if (!fullscreen_ && !CanFullscreen()) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  view_.Redraw();
}

void WindowHost::TakeScreenshot() {
  const Frame* frame = mailbox_.current();
  if (frame == nullptr) return;
  const std::filesystem::path path = NextScreenshotPath(screenshot_folder_, LocalDate());
  // Full paths in the title and on the console: the folder may not be where the user looks.
  std::string error;
  if (SaveScreenshot(*frame, path, &error)) {
    SetTitleNote("saved " + path.string() + " and " + AspectCopyPath(path).filename().string());
    std::fprintf(stderr, "velmora: screenshot saved: %s and %s\n", path.string().c_str(),
                 AspectCopyPath(path).string().c_str());
  } else {
    std::fprintf(stderr, "velmora: screenshot: %s\n", error.c_str());
    SetTitleNote("screenshot: " + error);
  }
}

void WindowHost::SetTitleNote(const std::string& note) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + note).c_str());
  title_note_until_ = SDL_GetTicks64() + kTitleNoteMs;
}

}  // namespace host
