#include "host/headless/headless_main.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "driver/intro.h"
#include "host/common/png_writer.h"
#include "host/common/wav_writer.h"
#include "host/headless/session.h"

namespace host {

int RunHeadless(const Options& options) {
  pc::MachineConfig config;
  config.processor = options.cpu;
  config.heap_bytes = options.heap_bytes;
  config.sound = options.sound;
  HeadlessSession session(config);

  WavWriter wav;
  if (!options.audio_path.empty()) {
    if (!wav.Open(options.audio_path, config.sample_rate, 1)) {
      std::fprintf(stderr, "velmora: cannot write '%s'\n", options.audio_path.c_str());
      return 2;
    }
    session.on_audio() = [&wav](const int16_t* samples, size_t n) { wav.Write(samples, n); };
  }

  // The frame loop ends after the frame in which the key (or the break) arrives.
  int64_t loop_frames = INT64_MAX;
  if (options.frames) {
    session.KeyDuringFrame(*options.frames);
    loop_frames = *options.frames;
  }
  if (options.break_at) {
    session.BreakDuringFrame(*options.break_at);
    loop_frames = std::min(loop_frames, *options.break_at);
  }

  bool dump_failed = false;
  if (!options.dump_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.dump_dir, ec);
    session.on_retrace = [&](int64_t number, const pc::Vga& vga) {
      if (vga.mode() != 0x13) return;
      char name[32];
      if (number <= loop_frames) {
        if (options.dump_range &&
            (number < options.dump_range->first || number > options.dump_range->second)) {
          return;
        }
        std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
      } else {
        std::snprintf(name, sizeof name, "fade-%02lld.png",
                      static_cast<long long>(number - loop_frames));
      }
      const auto png = EncodeIndexedPng(vga.video_memory(), 320, 200, 320, PaletteOf(vga.dac()));
      if (!WriteFile((std::filesystem::path(options.dump_dir) / name).string(), png) &&
          !dump_failed) {
        dump_failed = true;
        std::fprintf(stderr, "velmora: cannot write frames into '%s'\n", options.dump_dir.c_str());
      }
    };
  }

  const int code = session.Run([](pc::Machine& m) { driver::Intro(m).Main(); });
  if (!options.audio_path.empty() && !wav.Close()) {
    std::fprintf(stderr, "velmora: cannot finish '%s'\n", options.audio_path.c_str());
  }
  return code;
}

}  // namespace host
