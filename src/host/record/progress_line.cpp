/*
 * Draws one status line on standard error, and only when standard error is a terminal. Each Update
 * returns to the line's start with a carriage return and erases whatever the previous text left
 * past its end. EndLine and Clear close the line, so the next Update starts afresh.
 */
#include "host/record/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "host/record/record_length.h"

namespace host {

ProgressLine::ProgressLine(std::string name, int64_t total)
    : name_(std::move(name)),
      total_(total),
      shown_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Update(int64_t frames, bool now) {
  if (!shown_) return;
  const auto t = std::chrono::steady_clock::now();
  // Redraws at most every 200 ms. A call with `now`, or the first call after EndLine or Clear,
  // always draws.
  if (!now && open_ && t - last_ < std::chrono::milliseconds(200)) return;
  last_ = t;
  open_ = true;
  const double wall = std::chrono::duration<double>(t - start_).count();
  std::fprintf(stderr, "\rrecording %s: %lld", name_.c_str(), static_cast<long long>(frames));
  if (total_ > 0) std::fprintf(stderr, "/%lld", static_cast<long long>(total_));
  std::fprintf(stderr, " frames");
  if (wall > 0) {
    // Show time over wall time: 300 frames of about 14.27 ms is 4.28 s; drawn in 2 s, that prints
    // 2.1x.
    std::fprintf(stderr, ", %.1fx real time", static_cast<double>(frames) * kFrameSeconds / wall);
  }
  std::fprintf(stderr, "\033[K");
  std::fflush(stderr);
}

void ProgressLine::EndLine() {
  if (open_) std::fputc('\n', stderr);
  open_ = false;
}

void ProgressLine::Clear() {
  if (open_) std::fputs("\r\033[K", stderr);
  open_ = false;
}

double ProgressLine::wall_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace host
