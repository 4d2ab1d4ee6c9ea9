// "recording velmora.mp4: 700/2103 frames, 4.2x real time", rewritten in place on a terminal;
// nothing when standard error is not one.
//   host::ProgressLine progress("show.mp4", 2103);
//   progress.Update(frames);          // at most five times a second, unless `now`
//   progress.Clear();                 // room for a line of the program's own
//   progress.EndLine();
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

class ProgressLine {
 public:
  // total 0: the length is not known (a break ends the show first).
  ProgressLine(std::string name, int64_t total);

  void Update(int64_t frames, bool now = false);
  void EndLine();
  // Makes room for a line of the program's own; the next update starts a new line.
  void Clear();

  bool shown() const { return shown_; }
  double wall_seconds() const;

 private:
  std::string name_;
  int64_t total_;
  bool shown_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace host
