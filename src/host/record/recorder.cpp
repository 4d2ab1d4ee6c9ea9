#include "host/record/recorder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "host/common/exit_codes.h"
#include "host/common/keystrokes.h"
#include "host/common/machine_config.h"
#include "host/common/output_file.h"
#include "host/common/picture.h"
#include "host/common/scaler.h"
#include "host/common/stop_signals.h"
#include "host/headless/headless_main.h"
#include "host/headless/opl_log.h"
#include "host/headless/session.h"
#include "host/record/ffmpeg_arguments.h"
#include "host/record/ffmpeg_pipe.h"
#include "host/record/find_program.h"
#include "host/record/progress_line.h"
#include "host/record/record_length.h"
#include "host/record/show_capture.h"

namespace host {

namespace {

constexpr char kMissingFfmpeg[] =
    "velmora: --record needs ffmpeg (Debian package 'ffmpeg'); install it with: apt-get install "
    "ffmpeg\n";

std::string FindFfmpeg() {
  const char* path_variable = std::getenv("PATH");
  return FindProgram("ffmpeg", path_variable ? path_variable : "/usr/bin:/bin");
}

// Why the file ffmpeg wrote is no recording, or empty. ffmpeg may exit with 0 after an error (a
// full disk while it writes the trailer), so any message at its error level fails it.
std::string FaultOf(bool failed, int status, const std::string& messages,
                    const OutputFile& output) {
  struct stat info {};
  if ((failed || status != 0 || !messages.empty()) && output.reader_left()) {
    return "its reader went away";
  }
  if (failed || status != 0) return "ffmpeg stopped (exit status " + std::to_string(status) + ")";
  if (!messages.empty()) return "ffmpeg reported an error";
  if (!output.streaming() && (stat(output.temporary().c_str(), &info) != 0 || info.st_size == 0)) {
    return "ffmpeg wrote nothing";
  }
  return "";
}

}  // namespace

int RunRecord(const Options& options, const Program& program, int64_t fade_frames) {
  const std::string ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) {
    std::fputs(kMissingFfmpeg, stderr);
    return kExitHostFailure;
  }

  const std::string& path = options.record_path;
  // ffmpeg writes a temporary file beside the target, renamed at the end, so a failed recording
  // leaves no broken file under the name asked for; a pipe or a device it writes through. Made
  // now: a target that cannot be written is found before the show is rendered.
  OutputFile output;
  if (!output.Create(path)) {
    std::fprintf(stderr, "velmora: %s\n", output.error().c_str());
    return kExitHostFailure;
  }

  const int scale = options.scale > 0 ? options.scale : Scaler::kDefaultWidth / kPictureWidth;
  const int width = kPictureWidth * scale, height = kAspectPictureHeight * scale;
  const RecordLength length = PlanRecordLength(options, fade_frames);

  const pc::MachineConfig config = MachineConfigOf(options);
  HeadlessSession session(config);
  session.KeyDuringFrame(length.key_frame);
  int64_t expected_frames = length.frames;
  if (options.break_at) {
    session.BreakDuringFrame(*options.break_at);
    if (*options.break_at < length.key_frame) expected_frames = 0;  // the break's ending decides
  }

  // A recording on the standard output (--record /dev/stdout | ffplay -) keeps it to itself.
  if (NamesStandardOutput(path) || NamesStandardOutput(options.opl_log_path)) {
    session.machine().runtime().set_output(WriteStandardError);
  }

  OplLog opl_log;
  const bool logging = !options.opl_log_path.empty();
  if (logging && !opl_log.Open(options.opl_log_path, session)) {
    std::fprintf(stderr, "velmora: %s\n", opl_log.error().c_str());
    return kExitHostFailure;
  }

  // Any stop signal ends the recording early and keeps nothing.
  StopSignals signals(StopSignals::BrokenPipe::kWriteError);
  FfmpegPipe encoder;
  std::string error;
  if (!encoder.Start(
          ffmpeg,
          FfmpegArguments(path, output.temporary(), width, height, config.sample_rate,
                          options.record_fps, output.streaming() ? FfmpegPipe::kOutputFd : -1),
          &error, output.streaming() ? output.fd() : -1)) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return kExitHostFailure;
  }
  encoder.set_stop_check([] { return StopSignals::Caught() != 0; });
  ProgressLine progress(path, expected_frames);
  ShowCapture capture(session, encoder, width, height, options.look, progress);
  // A register log that cannot be written ends the show early, as a key does.
  bool log_failed = false;
  session.on_wake = [&](pc::Machine& machine) {
    if (!logging || log_failed || opl_log.Drain(machine)) return;
    log_failed = true;
    std::fprintf(stderr, "velmora: %s\n", opl_log.error().c_str());
    machine.keyboard().Press(kEscapeKeystroke);
  };

  const int code = session.Run(program);

  auto give_up = [&](const char* why) {
    encoder.Abort();
    output.Abandon();
    std::fprintf(stderr, "velmora: %s\n", why);
  };
  if (StopSignals::Caught() != 0 && !capture.started()) {
    give_up("recording interrupted; nothing kept");
    return kExitSignalBase + StopSignals::Caught();
  }
  if (!capture.started()) {
    give_up("the show ended before its first picture; nothing recorded");
    return code != 0 ? code : kExitHostFailure;
  }
  if (!capture.failed() && StopSignals::Caught() == 0) capture.Finish();
  progress.Update(capture.frames_sent(), true);
  progress.EndLine();
  if (const int number = StopSignals::Caught(); number != 0) {
    give_up("recording interrupted; nothing kept");
    return kExitSignalBase + number;
  }

  const int status = capture.failed() ? encoder.Abort() : encoder.Finish();
  const std::string messages = encoder.Messages();
  std::fputs(messages.c_str(), stderr);
  if (const std::string fault = FaultOf(capture.failed(), status, messages, output);
      !fault.empty()) {
    output.Fail(fault);
  }
  const bool recorded = output.Commit();
  if (!recorded) std::fprintf(stderr, "velmora: %s\n", output.error().c_str());
  // The register writes as long as the recording's sound; a file of their own, finished (or
  // named as failed) whatever became of the video.
  if (logging && !opl_log.Close(session.machine(), session.machine().audio_time())) {
    if (!log_failed) std::fprintf(stderr, "velmora: %s\n", opl_log.error().c_str());
    return kExitHostFailure;
  }
  if (!recorded) return kExitHostFailure;
  if (progress.shown()) {
    const int64_t frames = capture.frames_sent();
    std::fprintf(stderr, "velmora: recorded %lld frames (%.3f s) into '%s' in %.1f s\n",
                 static_cast<long long>(frames), static_cast<double>(frames) * kFrameSeconds,
                 path.c_str(), progress.wall_seconds());
  }
  return code;
}

}  // namespace host
