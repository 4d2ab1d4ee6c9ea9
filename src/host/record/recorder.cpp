#include "host/record/recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "host/common/end_fade.h"
#include "host/common/exit_codes.h"
#include "host/common/output_file.h"
#include "host/common/scaler.h"
#include "host/headless/session.h"
#include "host/record/ffmpeg_pipe.h"
#include "host/record/yuv.h"

namespace host {

namespace {

constexpr char kMissingFfmpeg[] =
    "velmora: --record needs ffmpeg (Debian package 'ffmpeg'); install it with: apt-get install "
    "ffmpeg\n";
constexpr double kFrameSeconds =
    static_cast<double>(pc::Vga::kDotsPerFrame) / static_cast<double>(pc::Vga::kDotClockHz);
constexpr uint16_t kEscapeKey = 0x011B;

volatile sig_atomic_t stop_signal = 0;
void OnStopSignal(int number) { stop_signal = number; }

// What ffmpeg wrote into its log: read from the start.
std::string ReadAll(int fd) {
  std::string text;
  if (fd < 0 || lseek(fd, 0, SEEK_SET) < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

std::string LowerExtension(const std::string& file_name) {
  const size_t slash = file_name.find_last_of('/');
  const size_t dot = file_name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = file_name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// "recording velmora.mp4: 700/2103 frames, 4.2x real time", rewritten in place on a terminal.
class Progress {
 public:
  Progress(std::string name, int64_t total)
      : name_(std::move(name)),
        total_(total),
        shown_(isatty(STDERR_FILENO) != 0),
        start_(std::chrono::steady_clock::now()) {}

  void Update(int64_t frames, bool now = false) {
    if (!shown_) return;
    const auto t = std::chrono::steady_clock::now();
    if (!now && open_ && t - last_ < std::chrono::milliseconds(200)) return;
    last_ = t;
    open_ = true;
    const double wall = std::chrono::duration<double>(t - start_).count();
    std::fprintf(stderr, "\rrecording %s: %lld", name_.c_str(), static_cast<long long>(frames));
    if (total_ > 0) std::fprintf(stderr, "/%lld", static_cast<long long>(total_));
    std::fprintf(stderr, " frames");
    if (wall > 0) {
      std::fprintf(stderr, ", %.1fx real time", static_cast<double>(frames) * kFrameSeconds / wall);
    }
    std::fprintf(stderr, "\033[K");
    std::fflush(stderr);
  }

  void EndLine() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
  }
  // Makes room for a line of the program's own; the next update starts a new line.
  void Clear() {
    if (open_) std::fputs("\r\033[K", stderr);
    open_ = false;
  }

  bool shown() const { return shown_; }
  double wall_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::string name_;
  int64_t total_;
  bool shown_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

// SIGINT, SIGTERM and SIGHUP end the recording (its file is not kept); SIGPIPE becomes a write
// error.
class SignalScope {
 public:
  SignalScope() {
    stop_signal = 0;
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &stop, &old_int_);
    sigaction(SIGTERM, &stop, &old_term_);
    sigaction(SIGHUP, &stop, &old_hup_);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGHUP, &old_hup_, nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_hup_ {};
  struct sigaction old_pipe_ {};
};

// The picture of one retrace as the monitor shows it: video memory through the DAC.
struct Picture {
  std::array<uint8_t, Scaler::kSourceWidth * Scaler::kSourceHeight> pixels{};
  std::array<pc::Rgb6, 256> dac{};
  int64_t copies = 0;  // frames it stays on the screen
};

// Pictures wait here, small and unscaled, until ffmpeg takes them: it may want sound well ahead
// of the pictures (a tenth of a second while it starts), and the sound only comes as the show
// goes on. The newest picture is held until the next retrace says how long it stayed.
class PictureFeed {
 public:
  static constexpr size_t kMaxWaiting = 512;  // 7 s of show, 33 MB

  PictureFeed(FfmpegPipe& encoder, int width, int height)
      : encoder_(encoder),
        scaler_(width, height),
        frame_(scaler_.frame_bytes()),
        held_(std::make_unique<Picture>()) {}

  void Hold(const pc::Vga& vga) {
    std::copy_n(vga.video_memory(), held_->pixels.size(), held_->pixels.begin());
    held_->dac = vga.dac();
  }
  // The held picture goes into the queue, shown for `copies` frames.
  void Commit(int64_t copies) {
    held_->copies = copies;
    waiting_.push_back(std::move(held_));
    if (spare_.empty()) {
      held_ = std::make_unique<Picture>();
    } else {
      held_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }

  // Hands queued pictures to ffmpeg as far as it takes them; waits only when the queue is full,
  // or with all until every one is written. False when ffmpeg stopped.
  bool Feed(bool all) {
    for (;;) {
      if (!encoder_.picture_done()) {
        const bool wait = all || waiting_.size() >= kMaxWaiting;
        if (!encoder_.Pump(wait)) return false;
        if (!encoder_.picture_done()) return true;
      }
      if (waiting_.empty()) return encoder_.Pump(false);
      Picture& next = *waiting_.front();
      if (!front_scaled_) {
        scaler_.Scale(next.pixels.data(), next.dac, frame_.data());
        front_scaled_ = true;
      }
      encoder_.SendPicture(frame_.data(), frame_.size());
      ++frames_sent_;
      if (on_sent) on_sent(frames_sent_);
      if (--next.copies == 0) {
        spare_.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
        front_scaled_ = false;
      }
    }
  }

  int64_t frames_sent() const { return frames_sent_; }
  std::function<void(int64_t frames_sent)> on_sent;

 private:
  FfmpegPipe& encoder_;
  Yuv420Scaler scaler_;
  std::vector<uint8_t> frame_;  // the front picture, in ffmpeg's hands until written
  bool front_scaled_ = false;
  std::unique_ptr<Picture> held_;
  std::deque<std::unique_ptr<Picture>> waiting_;
  std::vector<std::unique_ptr<Picture>> spare_;
  int64_t frames_sent_ = 0;
};

}  // namespace

RecordLength PlanRecordLength(const Options& options) {
  int64_t key_frame = 0;
  if (options.frames) {
    key_frame = *options.frames;
  } else {
    const double seconds = options.seconds.value_or(static_cast<double>(kDefaultRecordSeconds));
    const auto frames =
        static_cast<int64_t>(std::llround(seconds * static_cast<double>(pc::Vga::kDotClockHz) /
                                          static_cast<double>(pc::Vga::kDotsPerFrame)));
    key_frame = std::max<int64_t>(1, frames - kFadeFrames);
  }
  return {key_frame, key_frame + kFadeFrames};
}

std::vector<std::string> FfmpegArguments(const std::string& file_name, const std::string& output,
                                         int width, int height, int sample_rate, int fps) {
  std::vector<std::string> args;
  auto add = [&args](std::initializer_list<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  add({"-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
  // The pictures: exactly one per retrace, at the rate of the VGA's dot clock.
  add({"-f", "rawvideo", "-pix_fmt", "yuv420p"});
  add({"-video_size", std::to_string(width) + "x" + std::to_string(height)});
  add({"-framerate",
       std::to_string(pc::Vga::kDotClockHz) + "/" + std::to_string(pc::Vga::kDotsPerFrame)});
  add({"-i", "pipe:0"});
  // The sound, from the same clock. Its format is given, so ffmpeg need not study it: it would
  // read most of a second of it before it takes more pictures.
  add({"-probesize", "32", "-analyzeduration", "1"});
  add({"-f", "s16le", "-ar", std::to_string(sample_rate), "-ac", "1", "-i", "pipe:3"});
  add({"-map", "0:v:0", "-map", "1:a:0"});
  // What Yuv420Scaler makes, named so that players turn it back into the same colours.
  add({"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"});
  add({"-color_range", "tv"});
  if (fps > 0) add({"-vf", "fps=" + std::to_string(fps)});
  const std::string ext = LowerExtension(file_name);
  if (ext == "webm") {
    // VP9's real-time mode: the good-quality modes run at a third of real time on two cores.
    add({"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "realtime"});
    add({"-cpu-used", "6", "-row-mt", "1", "-tile-columns", "2"});
    add({"-c:a", "libopus", "-b:a", "96k", "-f", "webm"});
  } else {
    add({"-c:v", "libx264", "-preset", "veryfast", "-crf", "16"});
    add({"-c:a", "aac", "-b:a", "128k"});
    if (ext == "mkv") {
      add({"-f", "matroska"});
    } else {
      add({"-movflags", "+faststart", "-f", "mp4"});
    }
  }
  // "file:" keeps ffmpeg from reading the name as an option or another protocol.
  add({"file:" + output});
  return args;
}

std::string FindProgram(const std::string& name, const std::string& directories) {
  size_t begin = 0;
  for (;;) {
    const size_t end = directories.find(':', begin);
    const size_t length = (end == std::string::npos ? directories.size() : end) - begin;
    const std::string candidate =
        (length == 0 ? std::string(".") : directories.substr(begin, length)) + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return "";
    begin = end + 1;
  }
}

int RunRecord(const Options& options, const Program& program) {
  const char* path_variable = std::getenv("PATH");
  const std::string ffmpeg = FindProgram("ffmpeg", path_variable ? path_variable : "/usr/bin:/bin");
  if (ffmpeg.empty()) {
    std::fputs(kMissingFfmpeg, stderr);
    return kExitHostFailure;
  }

  const std::string& path = options.record_path;
  // ffmpeg writes a temporary file beside the target, renamed at the end, so a failed recording
  // leaves no broken file under the name asked for. Made now: a target that cannot be written
  // is found before the show is rendered.
  OutputFile output;
  if (!output.Create(path)) {
    std::fprintf(stderr, "velmora: %s\n", output.error().c_str());
    return kExitHostFailure;
  }
  const std::string& partial = output.temporary();
  // ffmpeg's messages, kept to be read at the end: it may exit with 0 after an error (a full
  // disk while it writes the trailer), so any message at its error level fails the recording.
  const int ffmpeg_log = memfd_create("ffmpeg-log", MFD_CLOEXEC);

  const int scale = options.scale > 0 ? options.scale : Scaler::kDefaultWidth / 320;
  const int width = 320 * scale, height = 240 * scale;
  const RecordLength length = PlanRecordLength(options);

  pc::MachineConfig config;
  config.processor = options.cpu;
  config.heap_bytes = options.heap_bytes;
  config.sound = options.sound;
  HeadlessSession session(config);
  session.KeyDuringFrame(length.key_frame);
  int64_t expected_frames = length.frames;
  if (options.break_at) {
    session.BreakDuringFrame(*options.break_at);
    if (*options.break_at < length.key_frame) expected_frames = 0;  // the break's ending decides
  }

  SignalScope signals;
  FfmpegPipe encoder;
  std::string error;
  if (!encoder.Start(
          ffmpeg,
          FfmpegArguments(path, partial, width, height, config.sample_rate, options.record_fps),
          &error, ffmpeg_log)) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return kExitHostFailure;
  }

  encoder.set_stop_flag(&stop_signal);
  PictureFeed feed(encoder, width, height);
  Progress progress(path, expected_frames);
  feed.on_sent = [&progress](int64_t frames) { progress.Update(frames); };

  // Frame n is the picture of retrace n, on the screen from its start to that of retrace n + 1.
  // It joins the queue at the next retrace, after the sound up to there.
  int64_t first_number = 0;  // 0 until the first picture of mode 13h
  int64_t held_number = 0;   // the newest picture, held by the feed
  bool ended = false;        // the display left mode 13h: the recording is complete
  bool stopping = false;     // ffmpeg stopped, or a signal: the show is ended early
  bool encoder_failed = false;
  int64_t sample_number = 0;  // of the next sample the clock renders
  int64_t end_sample = INT64_MAX;
  EndFade fade(config.sample_rate);  // the sound's last milliseconds fade out
  std::vector<int16_t> faded;

  auto stop = [&] {
    if (stopping) return;
    stopping = true;
    session.machine().keyboard().Press(kEscapeKey);
  };
  session.on_audio() = [&](const int16_t* samples, size_t count) {
    const int64_t begin = sample_number;
    sample_number += static_cast<int64_t>(count);
    if (first_number == 0 || stopping) return;
    const int64_t upto = std::min(sample_number, end_sample);
    if (upto <= begin) return;
    faded.resize(static_cast<size_t>(upto - begin));
    encoder.QueueAudio(faded.data(),
                       fade.Pass(samples, static_cast<size_t>(upto - begin), faded.data()));
  };
  session.on_retrace = [&](int64_t number, const pc::Vga& vga) {
    if (stop_signal != 0 || encoder_failed) stop();
    if (stopping || ended || vga.mode() != 0x13) return;
    if (first_number == 0) {
      first_number = number;
    } else {
      // A retrace the main line slept through showed the same picture again.
      feed.Commit(number - held_number);
      if (!feed.Feed(false)) {
        encoder_failed = true;
        stop();
        return;
      }
    }
    feed.Hold(vga);
    held_number = number;
  };
  session.on_mode_set = [&](uint8_t mode) {
    if (first_number == 0 || ended || stopping || mode == 0x13) return;
    ended = true;
    end_sample = pc::MulDiv(pc::Vga::RetraceStart(held_number), config.sample_rate, pc::kSecond);
    progress.Clear();  // for the farewell line
  };

  const int code = session.Run(program);

  auto give_up = [&](const char* why) {
    encoder.Abort();
    output.Abandon();
    if (why != nullptr) std::fprintf(stderr, "velmora: %s\n", why);
  };
  if (stop_signal != 0 && first_number == 0) {
    give_up("recording interrupted; nothing kept");
    return 128 + stop_signal;
  }
  if (first_number == 0) {
    give_up("the show ended before its first picture; nothing recorded");
    return code != 0 ? code : kExitHostFailure;
  }
  if (!ended) {  // the run-time left the program another way than through text mode
    end_sample = pc::MulDiv(pc::Vga::RetraceStart(held_number), config.sample_rate, pc::kSecond);
  }
  if (!encoder_failed && stop_signal == 0) {
    // The sound of the last frame: the program ended at its start, the chip sounds through it.
    session.clock().SleepUntil(pc::Vga::RetraceStart(held_number));
    faded.resize(fade.hold_frames());
    encoder.QueueAudio(faded.data(), fade.Finish(faded.data()));
    encoder.EndAudio();
    feed.Commit(1);
    encoder_failed = !feed.Feed(true);
  }
  progress.Update(feed.frames_sent(), true);
  progress.EndLine();
  if (stop_signal != 0) {
    const int number = stop_signal;
    give_up("recording interrupted; nothing kept");
    return 128 + number;
  }
  const int status = encoder_failed ? encoder.Abort() : encoder.Finish();
  const std::string log = ReadAll(ffmpeg_log);
  if (ffmpeg_log >= 0) close(ffmpeg_log);
  std::fputs(log.c_str(), stderr);
  struct stat written {};
  if (encoder_failed || status != 0) {
    output.Fail("ffmpeg stopped (exit status " + std::to_string(status) + ")");
  } else if (!log.empty()) {
    output.Fail("ffmpeg reported an error");
  } else if (stat(partial.c_str(), &written) != 0 || written.st_size == 0) {
    output.Fail("ffmpeg wrote nothing");
  }
  if (!output.Commit()) {
    std::fprintf(stderr, "velmora: %s\n", output.error().c_str());
    return kExitHostFailure;
  }
  if (progress.shown()) {
    const int64_t frames = feed.frames_sent();
    std::fprintf(stderr, "velmora: recorded %lld frames (%.3f s) into '%s' in %.1f s\n",
                 static_cast<long long>(frames), static_cast<double>(frames) * kFrameSeconds,
                 path.c_str(), progress.wall_seconds());
  }
  return code;
}

}  // namespace host
