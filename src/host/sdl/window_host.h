// The machine in a window: the picture at each retrace, keys into the BIOS buffer, the sound
// device pulling audio (and with it the timer interrupts), the wall clock.
//   host::WindowHost window(options);
//   int code = window.Run([](pc::Machine& m) { driver::Intro(m).Main(); });
// Threads: SDL's events and all drawing on the calling thread; the program on a main-line
// thread of its own; SDL's audio thread for the sound. Nothing the window thread does (a
// present that waits for the monitor, a drag of the window) holds up the main line: it posts
// pictures into a mailbox where the newest wins.
// The window is the VGA's screen: hidden until the program sets mode 13h, gone before a text
// mode's console output (the main line waits for it, a second at most). Closing it, SIGTERM and
// SIGHUP are an Escape keystroke; Ctrl+Break and SIGINT are the break. --frames N and
// --break-at N bring the key or the break during frame N, as in a headless run.
// Run() returns the program's exit code, or 2 with a one-line message when there is no display;
// a display that goes away during the show ends the process with 2 and a line that says so.
// With VELMORA_STATS=1 it prints how the show kept time to stderr at the end (PacingStats).
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/common/options.h"
#include "host/common/program.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/event_wait.h"
#include "host/sdl/frame_history.h"
#include "host/sdl/frame_mailbox.h"
#include "host/sdl/key_translator.h"
#include "host/sdl/pacing_stats.h"
#include "host/sdl/picture_view.h"
#include "host/sdl/refresh_cadence.h"
#include "host/sdl/wall_clock.h"
#include "pc/machine.h"

namespace host {

class WindowHost : private pc::Monitor {
 public:
  static constexpr char kTitle[] = "Velmora";

  explicit WindowHost(const Options& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  int Run(const Program& program);

  // The window's icon: size x size pixels, RGBA, rows top first; kept, not copied.
  void set_icon(const uint8_t* rgba, int size) {
    icon_rgba_ = rgba;
    icon_size_ = size;
  }
  // The window's class under X11 and app id under Wayland: the id of the program's desktop
  // entry, so that docks pair the two (SDL_VIDEO_X11_WMCLASS / SDL_VIDEO_WAYLAND_WMCLASS in the
  // environment still win). Before Run().
  void set_app_id(std::string id) { app_id_ = std::move(id); }
  // Where F12 puts screenshots (the current folder unless changed).
  void set_screenshot_folder(std::filesystem::path folder) {
    screenshot_folder_ = std::move(folder);
  }
  // Called on the window thread after each picture it presented (for tests and tools).
  std::function<void(const Frame&)> on_present;

  // Whether the window is on the desktop; any thread.
  bool window_shown() const { return shown_.load(); }
  // Whether the machine had its sound card (a sound device opened and --no-sound not given).
  bool sound() const { return sound_; }
  const PacingStats& stats() const { return stats_; }
  const std::string& renderer_name() const { return renderer_name_; }

 private:
  enum UserCode : Sint32 { kFramePosted = 1, kShow, kHide, kMainLineDone };

  // pc::Monitor, on the machine's main line.
  void Retrace(int64_t number, const pc::Vga& vga) override;
  void ModeSet(uint8_t mode) override;
  void Woke(pc::Nanoseconds now) override;

  bool OpenWindow();
  void EventLoop();
  // The window thread when it picks the frame for each refresh itself (see RefreshCadence).
  void RefreshLoop();
  void ExpireTitleNote(int* wait_ms);
  void Handle(const SDL_Event& event);
  void Act(const HostAction& action);
  void TakeScreenshot();
  void ToggleFullscreen();
  // Whether fullscreen can be had; says once when it cannot.
  bool CanFullscreen();
  void SetTitleNote(const std::string& note);
  void Notify(UserCode code);

  Options options_;
  std::filesystem::path screenshot_folder_ = ".";
  std::string app_id_;
  bool print_stats_ = false;
  bool sound_ = false;

  // Window thread.
  SDL_Window* window_ = nullptr;
  PictureView view_;
  EventWait wait_;
  KeyTranslator keys_;
  bool fullscreen_ = false;
  bool said_no_fullscreen_ = false;
  bool frame_waiting_ = false;
  const uint8_t* icon_rgba_ = nullptr;
  int icon_size_ = 0;
  uint64_t title_note_until_ = 0;  // SDL ticks; 0: plain title
  std::string renderer_name_;
  bool vsync_ = false;
  Uint32 event_type_ = 0;

  // A display of fixed rate other than the show's that waits for its refresh, or a smooth
  // presentation: each refresh picks its frames from the history.
  std::optional<RefreshCadence> cadence_;
  int refresh_hz_ = 0;
  FrameHistory history_;  // written by the main line only when cadence_ is set
  Frame first_, second_;  // window thread: the frames of the refresh being drawn

  AudioOutput audio_;
  WallClock clock_;
  std::unique_ptr<pc::Machine> machine_;
  FrameMailbox mailbox_;
  PacingStats stats_;
  std::atomic<bool> shown_{false};
  std::atomic<bool> main_line_done_{false};
  int exit_code_ = 0;           // written by the main line before it is done
  std::exception_ptr failure_;  // what the program threw, written likewise
  // Main line: the frames during which a key (--frames) or Ctrl-Break (--break-at) arrives.
  std::optional<int64_t> key_frame_;
  std::optional<int64_t> break_frame_;

  // The main line waits for the window to go before a text mode's console output.
  std::mutex hide_mutex_;
  std::condition_variable hide_done_;
  int64_t hide_requests_ = 0;  // guarded by hide_mutex_
  int64_t hides_handled_ = 0;  // guarded by hide_mutex_
};

}  // namespace host
