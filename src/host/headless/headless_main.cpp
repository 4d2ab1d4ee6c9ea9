#include "host/headless/headless_main.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/common/end_fade.h"
#include "host/common/exit_codes.h"
#include "host/common/keystrokes.h"
#include "host/common/machine_config.h"
#include "host/common/output_file.h"
#include "host/common/picture.h"
#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "host/common/wav_writer.h"
#include "host/headless/opl_log.h"
#include "host/headless/session.h"

namespace host {

namespace {

// The folder takes files: made if missing, and a file tried in it. Empty, or why not.
std::string CheckFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot write frames into '" + folder + "': " + ec.message();
  // Tried with the first frame's name, unless a pipe or a device has it: opening one (a FIFO's
  // reader would see an empty file) is left to the frame's own write.
  const std::filesystem::path first = std::filesystem::path(folder) / "frame-000001.png";
  const auto kind = std::filesystem::status(first, ec).type();
  if (kind != std::filesystem::file_type::not_found &&
      kind != std::filesystem::file_type::regular) {
    return "";
  }
  OutputFile probe;
  if (!probe.Create(first.string())) {
    return "cannot write frames into '" + folder +
           "': " + probe.error().substr(probe.error().rfind(": ") + 2);
  }
  return "";
}

}  // namespace

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int RunHeadless(const Options& options, const Program& program) {
  const pc::MachineConfig config = MachineConfigOf(options);
  HeadlessSession session(config);

  // Every output is checked before the show runs; the first that fails ends it early (as a key
  // would) and the run with exit code 2. Each output that fails says so once, so that a full disk
  // names every file it cost.
  bool failed = false;
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "velmora: %s\n", message.c_str());
    if (!failed) session.machine().keyboard().Press(kEscapeKeystroke);
    failed = true;
  };
  bool audio_failed = false, log_failed = false, frames_failed = false;
  if (!options.dump_dir.empty()) {
    if (const std::string why = CheckFolder(options.dump_dir); !why.empty()) {
      std::fprintf(stderr, "velmora: %s\n", why.c_str());
      return kExitHostFailure;
    }
  }
  WavWriter wav;
  EndFade fade(config.sample_rate);
  std::vector<int16_t> faded;
  if (!options.audio_path.empty()) {
    if (!wav.Open(options.audio_path, config.sample_rate, 1)) {
      std::fprintf(stderr, "velmora: %s\n", wav.error().c_str());
      return kExitHostFailure;
    }
    session.on_audio() = [&](const int16_t* samples, size_t n) {
      faded.resize(n);
      wav.Write(faded.data(), fade.Pass(samples, n, faded.data()));
      if (wav.stopped() && !audio_failed) {
        audio_failed = true;
        fail(wav.error());
      }
    };
  }

  OplLog opl_log;
  const bool logging = !options.opl_log_path.empty();
  if (logging && !opl_log.Open(options.opl_log_path, session)) {
    std::fprintf(stderr, "velmora: %s\n", opl_log.error().c_str());
    return kExitHostFailure;
  }

  // An output on the standard output (--audio /dev/stdout | ffplay -) keeps it to itself.
  if (NamesStandardOutput(options.audio_path) || NamesStandardOutput(options.opl_log_path)) {
    session.machine().runtime().set_output(WriteStandardError);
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

  if (!options.dump_dir.empty()) {
    session.on_retrace = [&](int64_t number, const pc::Vga& vga) {
      if (vga.mode() != kGraphicsMode || frames_failed) return;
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
      const auto png = EncodeIndexedPng(vga.video_memory(), kPictureWidth, kPictureHeight,
                                        kPictureWidth, PaletteOf(vga.dac()));
      std::string error;
      if (!WriteFile((std::filesystem::path(options.dump_dir) / name).string(), png, &error)) {
        frames_failed = true;
        fail(error);
      }
    };
  }

  // SIGINT is Ctrl-Break, SIGTERM and SIGHUP a key: the show ends in its own order and every
  // file is finished.
  StopSignals signals;
  session.on_wake = [&](pc::Machine& machine) {
    StopSignals::DeliverTo(machine.keyboard());
    if (logging && !log_failed && !opl_log.Drain(machine)) {
      log_failed = true;
      fail(opl_log.error());
    }
  };

  const int code = session.Run(program);
  faded.resize(fade.hold_frames());
  wav.Write(faded.data(), fade.Finish(faded.data()));
  if (!options.audio_path.empty() && !wav.Close() && !audio_failed) {
    failed = true;
    std::fprintf(stderr, "velmora: %s\n", wav.error().c_str());
  }
  // The file lasts as long as the sound of the show.
  if (logging && !opl_log.Close(session.machine(), session.machine().audio_time()) && !log_failed) {
    failed = true;
    std::fprintf(stderr, "velmora: %s\n", opl_log.error().c_str());
  }
  return failed ? kExitHostFailure : code;
}

}  // namespace host
