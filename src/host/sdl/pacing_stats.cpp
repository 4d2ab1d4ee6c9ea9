/*
 * Gathers timing for each retrace on the machine's main line and turns it into a text report.
 * Retrace records lag (wall minus PC time), skipped retrace numbers and the intervals between
 * wakes; its first call fixes the start of a 10-second window on the PC clock. MainLineDone and
 * WindowDone each sample the calling thread's CPU time, so each must run on its own thread before
 * Report reads the totals.
 */
#include "host/sdl/pacing_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/sdl/audio_output.h"

namespace host {

namespace {

// User plus system CPU seconds for RUSAGE_SELF (the process) or RUSAGE_THREAD (the caller); the
// result of getrusage is not checked, so a failure reads as zero.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Ms(double ns) { return ns / 1e6; }

}  // namespace

PacingStats::PacingStats() : start_wall_(WallNow()) {}

void PacingStats::Retrace(int64_t number, int64_t pc, int64_t wall) {
  // Positive when the main line woke after the retrace's PC time; a negative lag never raises
  // lag_max_, which starts at 0.
  const int64_t lag = wall - pc;
  lag_sum_ += static_cast<double>(lag);
  if (lag > lag_max_) lag_max_ = lag;
  // first_wall_ stays -1 until the first call, which only sets the baselines and counts no
  // interval.
  if (first_wall_ < 0) {
    first_wall_ = wall;
    first_pc_ = pc;
    window_cpu_start_ = CpuSeconds(RUSAGE_SELF);
  } else {
    // Retraces skipped between two wakes: numbers 7 then 10 add 2.
    missed_ += number - last_number_ - 1;
    const int64_t interval = wall - last_wall_;
    interval_sum_ += static_cast<double>(interval);
    interval_square_sum_ += static_cast<double>(interval) * static_cast<double>(interval);
    ++intervals_;
    if (interval < interval_min_) interval_min_ = interval;
    if (interval > interval_max_) interval_max_ = interval;
  }
  // PC times before first_pc_ + kWindow count in the window; the first retrace at or past it
  // samples process CPU once, after which window_cpu_ is no longer negative.
  if (pc - first_pc_ < kWindow) {
    ++in_window_;
  } else if (window_cpu_ < 0) {
    window_cpu_ = CpuSeconds(RUSAGE_SELF) - window_cpu_start_;
  }
  ++shown_;
  last_pc_ = pc;
  last_number_ = number;
  last_wall_ = wall;
}

void PacingStats::MainLineDone() { main_line_cpu_ = CpuSeconds(RUSAGE_THREAD); }

void PacingStats::WindowDone() { window_thread_cpu_ = CpuSeconds(RUSAGE_THREAD); }

std::string PacingStats::Report(const AudioOutput* audio, const std::string& drawing) const {
  const double run = static_cast<double>(WallNow() - start_wall_) * 1e-9;
  const double cpu = CpuSeconds(RUSAGE_SELF);
  std::string out;
  char line[256];
  // On the PC clock, which the host keeps at the wall's pace.
  const double span = shown_ > 1 ? static_cast<double>(last_pc_ - first_pc_) * 1e-9 : 0.0;
  std::snprintf(
      line, sizeof line,
      "velmora stats: frames shown %lld over %.3f s of the show (%.3f per second), missed "
      "retraces %lld, presented %lld\n",
      static_cast<long long>(shown_), span, span > 0 ? static_cast<double>(shown_ - 1) / span : 0.0,
      static_cast<long long>(missed_), static_cast<long long>(presented()));
  out += line;
  std::snprintf(line, sizeof line,
                "velmora stats: frames shown in the first 10 s: %lld%s; shown after their "
                "retrace by %.3f ms on average, %.3f ms at most\n",
                static_cast<long long>(in_window_),
                window_cpu_ < 0 ? " (the show was shorter)" : "",
                shown_ > 0 ? Ms(lag_sum_ / static_cast<double>(shown_)) : 0.0,
                Ms(static_cast<double>(lag_max_)));
  out += line;
  if (intervals_ > 0) {
    const double n = static_cast<double>(intervals_);
    const double mean = interval_sum_ / n;
    // The mean of squares minus the squared mean can dip below zero from rounding, so it is
    // clamped before the square root.
    const double variance = std::max(0.0, interval_square_sum_ / n - mean * mean);
    std::snprintf(line, sizeof line,
                  "velmora stats: frame interval mean %.3f ms, sd %.3f ms, min %.3f ms, max "
                  "%.3f ms\n",
                  Ms(mean), Ms(std::sqrt(variance)), Ms(static_cast<double>(interval_min_)),
                  Ms(static_cast<double>(interval_max_)));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "velmora stats: CPU %.3f s in %.3f s (%.1f%% of one core); machine main line "
                "%.3f s, window thread %.3f s\n",
                cpu, run, run > 0 ? 100.0 * cpu / run : 0.0, main_line_cpu_, window_thread_cpu_);
  out += line;
  // window_cpu_ stays -1 when no retrace reached 10 s past the first, so this line is left out;
  // the percentage divides by exactly 10 s.
  if (window_cpu_ >= 0) {
    std::snprintf(line, sizeof line,
                  "velmora stats: CPU in the first 10 s of the show %.3f s (%.1f%% of one "
                  "core)\n",
                  window_cpu_, 100.0 * window_cpu_ / 10.0);
    out += line;
  }
  out += "velmora stats: drawn with " + drawing + "\n";
  // A zero-sample buffer is reported the same as no device.
  if (audio != nullptr && audio->buffer_frames() > 0) {
    std::snprintf(line, sizeof line,
                  "velmora stats: sound through '%s', %d-sample buffer, %lld pulls, longest gap "
                  "%.1f ms\n",
                  audio->driver().c_str(), audio->buffer_frames(),
                  static_cast<long long>(audio->callbacks()),
                  Ms(static_cast<double>(audio->longest_gap())));
    out += line;
  } else {
    out += "velmora stats: no sound device\n";
  }
  return out;
}

}  // namespace host
