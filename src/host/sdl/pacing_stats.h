// How the show kept time in the window, printed to stderr at exit when VELMORA_STATS=1:
// frames shown (retraces the main line saw in mode 13h), frames presented by the window, the
// spread of the intervals between retrace wakes, and the CPU time the process used.
//   stats.Retrace(number, pc_ns, wall_ns);   // main line of the machine
//   stats.Presented();                // window thread
//   std::string text = stats.Report(audio, "opengl");   // after both threads are done
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace host {

class AudioOutput;

class PacingStats {
 public:
  static constexpr int64_t kWindow = 10'000'000'000;  // the measured stretch: 10 s

  PacingStats();

  // Retrace `number`, which started at PC time `pc`, shown by the machine's main line woken at
  // host time `wall` (both ns from the same start).
  void Retrace(int64_t number, int64_t pc, int64_t wall);
  // The machine's main line is done: its thread's CPU time.
  void MainLineDone();
  void Presented() { presented_.fetch_add(1); }
  // The window thread is done: its thread's CPU time.
  void WindowDone();

  int64_t shown() const { return shown_; }
  int64_t shown_in_window() const { return in_window_; }
  int64_t missed() const { return missed_; }
  int64_t presented() const { return presented_.load(); }

  // `audio`: null without a sound device; `drawing`: how the window draws.
  std::string Report(const AudioOutput* audio, const std::string& drawing) const;

 private:
  // Machine main line only (read after it is joined).
  int64_t shown_ = 0;
  int64_t missed_ = 0;
  int64_t last_number_ = 0;
  int64_t first_pc_ = -1;
  int64_t last_pc_ = -1;
  int64_t lag_max_ = 0;
  double lag_sum_ = 0;
  int64_t first_wall_ = -1;
  int64_t last_wall_ = -1;
  int64_t in_window_ = 0;
  double window_cpu_start_ = 0;
  double window_cpu_ = -1;
  double interval_sum_ = 0;
  double interval_square_sum_ = 0;
  int64_t intervals_ = 0;
  int64_t interval_min_ = INT64_MAX;
  int64_t interval_max_ = 0;
  double main_line_cpu_ = 0;
  // Window thread.
  std::atomic<int64_t> presented_{0};
  double window_thread_cpu_ = 0;
  // Process.
  int64_t start_wall_;
};

}  // namespace host
