// velmora: the intro on the PC model, in a window or headless.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/headless/headless_main.h"
#include "host/record/recorder.h"
#include "host/sdl/window_main.h"
#include "music/song_module.h"

// Turns the arguments after the program name into options and takes one path, checked in order: a
// parse error prints the error and the usage hint to standard error and returns 2; help (ahead of
// version) or version prints its text, returning 2 when standard output cannot be flushed; a song
// export path writes the song module's bytes to that file, returning 2 if the stream has failed by
// its close; otherwise a record path, then headless, then the window runs, its code returned.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParseResult parsed = host::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", parsed.error.c_str(), host::kUsageHint);
    return 2;
  }
  const host::Options& options = parsed.options;
  if (options.help || options.version) {
    std::fputs(options.help ? host::UsageText().c_str() : "velmora 1.0.0\n", stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "velmora: cannot write to the standard output: %s\n",
                   std::strerror(errno));
      return 2;
    }
    return 0;
  }
  if (!options.export_song.empty()) {
    std::ofstream file(options.export_song, std::ios::binary);
    file.write(reinterpret_cast<const char*>(music::SongModule.data()),
               static_cast<std::streamsize>(music::SongModule.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "velmora: cannot write '%s'\n", options.export_song.c_str());
      return 2;
    }
    return 0;
  }
  if (!options.record_path.empty()) return host::RunRecord(options);
  if (options.headless) return host::RunHeadless(options);
  return host::RunWindow(options);
}
