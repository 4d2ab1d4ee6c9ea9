// velmora: the Linux program around the intro. It reads the command line, picks a host (a
// window, headless, a recording) and runs the intro on its machine; the only place that knows
// both the hosts and the intro.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_icon.h"
#include "display/palette.h"
#include "driver/intro.h"
#include "host/common/exit_codes.h"
#include "host/common/options.h"
#include "host/common/output_file.h"
#include "host/headless/headless_main.h"
#include "host/record/recorder.h"
#include "host/sdl/window_host.h"
#include "music/song_module.h"

namespace {

// A descriptor among 0 to 2 that is closed (a service or cron may start us so) would be the
// next one a file opens: the console output would then go into that file. /dev/null holds the
// place.
void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);  // cannot happen: the lowest free is fd
  }
}

// --version in the GNU form: name and version, then the copyright line.
constexpr char kVersionText[] = "velmora " VELMORA_VERSION
                                "\n"
                                "Copyright (C) 2026 Velmora developers. All rights reserved.\n";

// After --help's options: where to report bugs and find the program (placeholder addresses
// until the project has public ones).
constexpr char kHelpFooter[] =
    "\n"
    "Report bugs to: <" VELMORA_BUG_TRACKER
    ">\n"
    "Velmora home page: <" VELMORA_HOMEPAGE ">\n";

// F12's folder as a full path, so the window title and messages say where a screenshot went;
// empty with a message when the folder asked for is not one. A current folder without a name (it
// was removed) stays "." and a screenshot there reports its own error.
std::filesystem::path ScreenshotFolder(const std::string& asked) {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::absolute(asked.empty() ? "." : asked, error);
  if (asked.empty()) return error ? std::filesystem::path(".") : folder.lexically_normal();
  if (!error && std::filesystem::is_directory(folder, error)) return folder.lexically_normal();
  std::fprintf(stderr, "velmora: option '--screenshot-dir': '%s' is not a folder%s%s\n",
               asked.c_str(), error ? ": " : "", error ? error.message().c_str() : "");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardDescriptors();
  // A file-size limit (ulimit -f) is then a failed write (EFBIG), reported with the file's name
  // like a full disk, instead of a signal that ends the program and leaves a temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParseResult parsed = host::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", parsed.error.c_str(), host::kUsageHint);
    return host::kExitHostFailure;
  }
  const host::Options& options = parsed.options;
  if (options.help || options.version) {
    std::fputs(options.help ? (host::UsageText() + kHelpFooter).c_str() : kVersionText, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "velmora: cannot write to the standard output: %s\n",
                   std::strerror(errno));
      return host::kExitHostFailure;
    }
    return 0;
  }
  if (!options.export_song.empty()) {
    std::string error;
    if (!host::WriteFile(options.export_song, {music::SongModule.begin(), music::SongModule.end()},
                         &error)) {
      std::fprintf(stderr, "velmora: %s\n", error.c_str());
      return host::kExitHostFailure;
    }
    return 0;
  }
  const host::Program intro = [](pc::Machine& machine) { driver::Intro(machine).Main(); };
  try {
    if (!options.record_path.empty()) {
      return host::RunRecord(options, intro, display::Palette::kFadeRetraces);
    }
    if (options.headless) return host::RunHeadless(options, intro);
    const std::filesystem::path screenshots = ScreenshotFolder(options.screenshot_dir);
    if (screenshots.empty()) return host::kExitHostFailure;
    host::WindowHost window(options);
    window.set_icon(app::WindowIconRgba.data(), app::kWindowIconSize);
    window.set_app_id(VELMORA_APP_ID);
    window.set_screenshot_folder(screenshots);
    return window.Run(intro);
  } catch (const std::exception& e) {
    // Caught (not left to std::terminate) so that the outputs' temporary files are removed on
    // the way out, and every host ends the same fault with the same code.
    std::fprintf(stderr, "velmora: internal error: %s\n", e.what());
    return host::kExitInternalError;
  }
}
