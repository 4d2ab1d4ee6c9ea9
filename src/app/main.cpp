// velmora: the Linux program around the intro. It reads the command line, picks a host (a
// window, headless, a recording) and runs the intro on its machine; the only place that knows
// both the hosts and the intro.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/window_icon.h"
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

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParseResult parsed = host::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", parsed.error.c_str(), host::kUsageHint);
    return host::kExitHostFailure;
  }
  const host::Options& options = parsed.options;
  if (options.help || options.version) {
    std::fputs(options.help ? host::UsageText().c_str() : "velmora " VELMORA_VERSION "\n", stdout);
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
  if (!options.record_path.empty()) return host::RunRecord(options, intro);
  if (options.headless) return host::RunHeadless(options, intro);
  host::WindowHost window(options);
  window.set_icon(app::WindowIconRgba.data(), app::kWindowIconSize);
  return window.Run(intro);
}
